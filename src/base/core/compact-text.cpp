#include "compact-text.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

namespace talvix {

namespace {
// Chunk k holds kFirstChunk << k texts, so that 23 chunks cover every number a PooledText can hold while a
// handful serve any real history: a service that sends ever new texts costs memory, never a stop.
constexpr std::uint32_t kFirstChunk = 1024;
constexpr std::size_t kChunks = 23;

struct Place
{
    std::size_t chunk;
    std::uint32_t slot;
};

constexpr Place placeOf(std::uint32_t number)
{
    const std::uint64_t above = std::uint64_t(number) / kFirstChunk + 1;
    const auto chunk = std::size_t(std::bit_width(above) - 1);
    return {chunk, std::uint32_t(number - kFirstChunk * ((std::uint64_t(1) << chunk) - 1))};
}
static_assert(placeOf(0).chunk == 0 && placeOf(1023).slot == 1023 && placeOf(1024).chunk == 1 &&
              placeOf(1024).slot == 0 && placeOf(3071).chunk == 1 && placeOf(3072).chunk == 2);
static_assert(placeOf(0xffffffff).chunk < kChunks);

// Texts are added under the lock and read without it: a chunk, once made, never moves, and a text's slot is
// written before its number is given out.
struct Pool
{
    QMutex lock;
    QHash<QString, std::uint32_t> numbers;
    std::array<std::atomic<QString *>, kChunks> chunks{};
    std::uint32_t count = 1; // 0 stands for the empty text
};

Pool &pool()
{
    // Never destroyed: records in other statics may read their texts at exit.
    static Pool *const texts = new Pool;
    return *texts;
}

std::uint32_t numberOf(const QString &text)
{
    Pool &texts = pool();
    const QMutexLocker locked(&texts.lock);
    const auto found = texts.numbers.constFind(text);
    if (found != texts.numbers.cend())
        return *found;
    const std::uint32_t number = texts.count;
    // Four billion texts take hundreds of gigabytes: memory runs out long before the numbers do.
    Q_ASSERT(number != 0xffffffff);
    const Place place = placeOf(number);
    QString *chunk = texts.chunks[place.chunk].load(std::memory_order_acquire);
    if (!chunk) {
        chunk = new QString[std::size_t(kFirstChunk) << place.chunk];
        texts.chunks[place.chunk].store(chunk, std::memory_order_release);
    }
    chunk[place.slot] = text;
    texts.numbers.insert(text, number);
    ++texts.count;
    return number;
}
} // namespace

PooledText::PooledText(const QString &text)
{
    if (text.isEmpty())
        return;
    // Thousands of records of one reply give the same few texts in turn, mostly one shared QString each:
    // found here by its address, they take no lock. Found by linear probing, which no order of texts turns
    // into misses, as two or three texts that met in the spot of a smaller cache did on every record.
    struct Recent
    {
        QString text;
        std::uint32_t number = 0;
    };
    constexpr std::size_t kRecent = 256;
    thread_local std::array<Recent, kRecent> recent;
    thread_local std::size_t held = 0;
    std::uint64_t mixed = quintptr(text.constData());
    mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
    const std::size_t first = (mixed ^ (mixed >> 31)) % kRecent;
    std::size_t at = first;
    // A text held here cannot change, nor its address serve another: the same address and size are it.
    for (; recent[at].number != 0; at = (at + 1) % kRecent) {
        if (recent[at].text.constData() == text.constData() && recent[at].text.size() == text.size()) {
            _index = recent[at].number;
            return;
        }
    }
    if (held >= kRecent * 3 / 4) { // texts of many replies: those of this one come back at once
        recent = {};
        held = 0;
        at = first;
    }
    recent[at] = {text, numberOf(text)};
    ++held;
    _index = recent[at].number;
}

const QString &PooledText::toString() const
{
    static const QString empty;
    if (_index == 0)
        return empty;
    const Place place = placeOf(_index);
    return pool().chunks[place.chunk].load(std::memory_order_acquire)[place.slot];
}

CompactText::CompactText(const QString &text)
{
    if (text.size() < qsizetype(kTag + 1) &&
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xff; })) {
        for (qsizetype i = 0; i < text.size(); ++i)
            _bytes[std::size_t(i)] = static_cast<unsigned char>(text.at(i).unicode());
        _bytes[kTag] = static_cast<unsigned char>(text.size());
        return;
    }
    const QString *copy = new QString(text);
    std::memcpy(_bytes.data(), &copy, sizeof copy);
    _bytes[kTag] = kHeld;
}

CompactText::CompactText(const CompactText &other) : _bytes(other._bytes)
{
    if (const QString *text = other.held()) {
        const QString *copy = new QString(*text);
        std::memcpy(_bytes.data(), &copy, sizeof copy);
    }
}

CompactText &CompactText::operator=(const CompactText &other)
{
    if (this != &other)
        *this = CompactText(other);
    return *this;
}

CompactText &CompactText::operator=(CompactText &&other) noexcept
{
    if (this != &other) {
        delete held();
        _bytes = std::exchange(other._bytes, {});
    }
    return *this;
}

CompactText::~CompactText()
{
    delete held();
}

const QString *CompactText::held() const
{
    if (_bytes[kTag] != kHeld)
        return nullptr;
    const QString *text = nullptr;
    std::memcpy(&text, _bytes.data(), sizeof text);
    return text;
}

QString CompactText::toString() const
{
    if (const QString *text = held())
        return *text;
    return QString::fromLatin1(reinterpret_cast<const char *>(_bytes.data()), _bytes[kTag]);
}

bool operator==(const CompactText &a, const CompactText &b)
{
    if (!a.held() && !b.held())
        return a._bytes == b._bytes;
    return a.toString() == b.toString();
}

} // namespace talvix
