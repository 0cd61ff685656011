#include "json-reader.h"

#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include "core/errors.h"
#include "core/number-text.h"
#include "core/text-pool.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <numeric>
#include <type_traits>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace talvix {

namespace {
namespace dom = simdjson::dom;

static_assert(sizeof(dom::element) == 16 && std::is_trivially_copyable_v<dom::element>);

// How deep lists and objects may nest in a reply; deeper, it is no JSON the app reads.
constexpr std::size_t kDeepest = 1024;

// The parse of one JSON text: what its values point into.
struct Parse
{
    dom::document document;
};

// A text at least this long has the pages its parse writes taken ahead of it (PagesAhead).
constexpr std::size_t kPagesAheadFrom = 4 * 1024 * 1024;

// The pages of a long text's parse, taken from the system ahead of the parse by helpers on the shared thread
// pool, while it lasts. A parse writes about as many bytes of values and as many of texts as the text is
// long, each into memory the system hands over a page at a time as it is first written, which was most of
// the time a long reply's parse took; taken ahead on other cores, each in one call, they cost it nothing.
// Only pages are taken, never written: the parse's writes are its own. Where the system cannot take pages
// without writing them, nothing happens.
class PagesAhead
{
public:
    PagesAhead(dom::parser &parser, dom::document &document, std::size_t length)
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        // In the order the parse writes them: first where each token starts, which the parser finds in a
        // first pass (4 bytes a token; a reply of records has about one every five bytes), then values and
        // texts side by side, from the start.
        const std::size_t tokens = length;
        const std::size_t values = std::min(length, (length + 3) * sizeof(std::uint64_t));
        const std::size_t texts = std::min(length, 5 * length / 3);
        const auto pageAligned = [](void *start, std::size_t size) {
            const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
            const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(start) + page - 1) & ~(page - 1);
            const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(start) + size) & ~(page - 1);
            return std::pair<char *, std::size_t>(reinterpret_cast<char *>(from), to > from ? to - from : 0);
        };
        const auto [tokenStart, tokenSize] =
            pageAligned(parser.implementation->structural_indexes.get(), tokens);
        for (std::size_t at = 0; at < tokenSize; at += kChunk)
            _state->chunks.push_back({tokenStart + at, std::min(kChunk, tokenSize - at)});
        const auto [valueStart, valueSize] = pageAligned(document.tape.get(), values);
        const auto [textStart, textSize] = pageAligned(document.string_buf.get(), texts);
        for (std::size_t at = 0; at < std::max(valueSize, textSize); at += kChunk) {
            if (at < valueSize)
                _state->chunks.push_back({valueStart + at, std::min(kChunk, valueSize - at)});
            if (at < textSize)
                _state->chunks.push_back({textStart + at, std::min(kChunk, textSize - at)});
        }
        const int helpers = std::min(3, QThread::idealThreadCount() - 1);
        for (int i = 0; i < helpers; ++i)
            QThreadPool::globalInstance()->start([state = _state] { take(*state); });
#else
        Q_UNUSED(parser);
        Q_UNUSED(document);
        Q_UNUSED(length);
#endif
    }

    // Once the parse is done: helpers stop after the chunk they are taking, and none starts one later.
    ~PagesAhead()
    {
        _state->stop = true;
        for (int busy = _state->busy; busy > 0; busy = _state->busy)
            _state->busy.wait(busy);
    }

    PagesAhead(const PagesAhead &) = delete;
    PagesAhead &operator=(const PagesAhead &) = delete;

private:
    static constexpr std::size_t kChunk = 1024 * 1024;

    struct Chunk
    {
        char *start;
        std::size_t size;
    };
    // Shared with helpers that start after the parse ended: they find it stopped and touch nothing.
    struct State
    {
        std::vector<Chunk> chunks;
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> stop = false;
        std::atomic<int> busy = 0; // helpers that may still take a page
    };

    static void take([[maybe_unused]] State &state)
    {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
        ++state.busy;
        // After counting itself busy, so that the parse's end either sees it busy or it sees the end.
        while (!state.stop) {
            const std::size_t chunk = state.next++;
            if (chunk >= state.chunks.size() ||
                madvise(state.chunks[chunk].start, state.chunks[chunk].size, MADV_POPULATE_WRITE) != 0)
                break;
        }
        --state.busy;
        state.busy.notify_all();
#endif
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

dom::element elementOf(const std::array<std::byte, 16> &stored)
{
    dom::element element;
    std::memcpy(static_cast<void *>(&element), stored.data(), sizeof element);
    return element;
}

std::array<std::byte, 16> stored(const dom::element &element)
{
    std::array<std::byte, 16> bytes;
    std::memcpy(bytes.data(), static_cast<const void *>(&element), sizeof element);
    return bytes;
}

JsonValue::Type typeOf(const dom::element &element)
{
    switch (element.type()) {
    case dom::element_type::ARRAY:
        return JsonValue::Type::list;
    case dom::element_type::OBJECT:
        return JsonValue::Type::object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return JsonValue::Type::number;
    case dom::element_type::STRING:
        return JsonValue::Type::text;
    case dom::element_type::BOOL:
        return JsonValue::Type::boolean;
    case dom::element_type::NULL_VALUE:
        return JsonValue::Type::null;
    }
    return JsonValue::Type::missing;
}

QString textOf(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Whether a member's name as sent (UTF-8) is `key`. Equal lengths can only hold ASCII on both sides, and the
// UTF-8 of a text is never shorter than its UTF-16.
bool sameKey(std::string_view sent, QStringView key)
{
    if (sent.size() < std::size_t(key.size()))
        return false;
    if (sent.size() > std::size_t(key.size())) {
        // Longer only by characters past ASCII, which the app's own names rarely hold.
        const bool ascii = std::all_of(sent.begin(), sent.end(), [](char c) { return uchar(c) < 0x80; });
        return !ascii && QAnyStringView::equal(QUtf8StringView(sent.data(), qsizetype(sent.size())), key);
    }
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (char16_t(uchar(sent[i])) != key[qsizetype(i)].unicode())
            return false;
    }
    return true;
}

bool isAscii(QStringView key)
{
    return std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Whether `key` is ASCII and `sent` its very bytes.
bool asciiEqual(std::string_view sent, QStringView key)
{
    if (sent.size() != std::size_t(key.size()))
        return false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const char16_t c = key[qsizetype(i)].unicode();
        if (char16_t(uchar(sent[i])) != c || c >= 0x80)
            return false;
    }
    return true;
}

// A few bits of a name, equal for equal names: two names of different sketches differ.
std::uint64_t sketch(std::string_view name)
{
    if (name.empty())
        return 0;
    return name.size() * 31 + uchar(name.front()) * 7 + uchar(name[name.size() / 2]) * 3 + uchar(name.back());
}

bool present(const JsonValue &v)
{
    return v.isPresent();
}

char16_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

// Of UTF-8, a byte past ASCII is none of the characters looked for.
char16_t unitAt(std::string_view text, qsizetype at)
{
    return char16_t(uchar(text[std::size_t(at)]));
}

// The number the `count` characters of `text` from `at` write; -1 when one of them is no digit.
template <typename Text> int digitsAt(const Text &text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = unitAt(text, i);
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The form nearly every time of the service takes, "2024-03-05T14:30:15Z" with a fraction of up to three
// digits or none, read without the pattern: a long list spends much of its reading on its times. Anything
// else, or a day or hour that does not exist, is none here and left to the pattern. Every character is
// looked at: read from UTF-8 or UTF-16, a time is the same.
template <typename Text> std::optional<QDateTime> parseUtcSeconds(const Text &text)
{
    const qsizetype length = qsizetype(text.size());
    const qsizetype fraction = length > 20 ? length - 21 : 0;
    const auto at = [&](qsizetype i) { return unitAt(text, i); };
    if (length < 20 || fraction > 3 || (length > 20 && (fraction == 0 || at(19) != u'.')) ||
        at(length - 1) != u'Z' || at(4) != u'-' || at(7) != u'-' || at(10) != u'T' || at(13) != u':' ||
        at(16) != u':')
        return std::nullopt;
    const int fractionDigits = fraction > 0 ? digitsAt(text, 20, fraction) : 0;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // -1 is no digit: QDate takes it as a year before year 1.
    if (std::min({fractionDigits, year, month, day, hour, minute, second}) < 0)
        return std::nullopt;
    const int milliseconds = fractionDigits * (fraction == 1 ? 100 : fraction == 2 ? 10 : 1);
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::UTC);
}

// The largest double below 2^63, which every qint64 conversion holds.
constexpr double kWholeLimit = 9.2e18;

qint64 truncated(double d)
{
    if (std::isnan(d))
        return 0;
    return static_cast<qint64>(std::trunc(std::clamp(d, -kWholeLimit, kWholeLimit)));
}
} // namespace

std::optional<qint64> JsonReader::wholeNumber(double number)
{
    if (!std::isfinite(number) || std::abs(number) > kWholeLimit)
        return std::nullopt;
    return static_cast<qint64>(std::trunc(number));
}

void JsonReader::throwTypeError(const QString &key, const QString &expected)
{
    throw JsonTypeError(QStringLiteral("\"%1\" is not %2").arg(key, expected).toStdString());
}

QString JsonReader::pick(std::initializer_list<const char *> keys) const
{
    QString last;
    for (const char *key : keys) {
        last = QString::fromLatin1(key);
        if (has(last))
            return last;
    }
    return last;
}

bool JsonReader::has(const QString &key) const
{
    return member(key).isPresent();
}

JsonValue JsonReader::value(const QString &key) const
{
    JsonValue v = member(key);
    v._parse = _object._parse;
    return v;
}

JsonValue JsonReader::member(QStringView key) const
{
    if (!_object.isObject())
        return {};
    if (_members)
        return indexedMember(key);
    // Of a member given twice the last counts, as it always did.
    std::optional<dom::element> found;
    const dom::object object = elementOf(_object._element).get_object().value_unsafe();
    for (const dom::key_value_pair field : object) {
        if (sameKey(field.key, key))
            found = field.value;
    }
    if (!found)
        return {};
    return JsonValue(stored(*found), typeOf(*found), nullptr);
}

JsonValue JsonReader::indexedMember(QStringView key) const
{
    Members &members = *_members;
    if (members.object != _object._element) {
        members.object = _object._element;
        members.list.clear();
        members.last = std::size_t(-1); // the first looked at is the first
        members.repeated = false;
        std::uint64_t seen = 0; // a bit of each name's sketch
        const dom::object object = elementOf(_object._element).get_object().value_unsafe();
        for (const dom::key_value_pair field : object) {
            const std::uint64_t bit = std::uint64_t(1) << (sketch(field.key) % 64);
            if ((seen & bit) != 0 && !members.repeated) {
                members.repeated =
                    std::any_of(members.list.cbegin(), members.list.cend(), [&](const Members::Member &m) {
                        return std::string_view(m.name, m.length) == field.key;
                    });
            }
            seen |= bit;
            members.list.push_back({field.key.data(), field.key.size(), stored(field.value)});
        }
    }
    const std::size_t count = members.list.size();
    // An ASCII name is given as the very same bytes or not at all: with no name given twice, the first member
    // of its bytes, looked for from the one after the last found (a record reads them mostly in the order
    // sent), is the one.
    if (!members.repeated) {
        std::size_t at = members.last;
        for (std::size_t step = 0; step < count; ++step) {
            at = at + 1 >= count ? 0 : at + 1;
            const Members::Member &m = members.list[at];
            if (asciiEqual(std::string_view(m.name, m.length), key)) {
                members.last = at;
                return JsonValue(m.value, typeOf(elementOf(m.value)), nullptr);
            }
        }
        if (isAscii(key))
            return {};
    }
    // Of a member given twice the last counts.
    for (std::size_t at = count; at-- > 0;) {
        const Members::Member &m = members.list[at];
        if (sameKey(std::string_view(m.name, m.length), key))
            return JsonValue(m.value, typeOf(elementOf(m.value)), nullptr);
    }
    return {};
}

double JsonReader::numberOr0(const QString &key) const
{
    const JsonValue v = member(key);
    return v.isNumber() ? v.toNumber() : 0;
}

double JsonReader::number(const QString &key, double fallback) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return fallback;
    if (!v.isNumber())
        throwTypeError(key, QStringLiteral("a number"));
    return v.toNumber();
}

qint64 JsonReader::integer(const QString &key, qint64 fallback) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return fallback;
    if (!v.isNumber())
        throwTypeError(key, QStringLiteral("a number"));
    return truncated(v.toNumber());
}

double JsonReader::numberOrDefault(const QString &key, double fallback) const
{
    const JsonValue v = member(key);
    return v.isNumber() ? v.toNumber() : fallback;
}

double JsonReader::money(const QString &key) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return 0;
    if (v.isNumber())
        return v.toNumber();
    bool ok = false;
    const double parsed = v.toText().trimmed().toDouble(&ok);
    // "nan" and "inf" parse, but are no decimal amount.
    return ok && std::isfinite(parsed) ? parsed : 0;
}

double JsonReader::figure(const QString &key) const
{
    const JsonValue v = member(key);
    bool ok = v.isNumber();
    double read = v.toNumber();
    if (v.isText())
        read = v.toString().trimmed().toDouble(&ok);
    if (!ok || !isRealFigure(read))
        throwTypeError(key, QStringLiteral("a number"));
    return read;
}

double JsonReader::holdings(const QString &key) const
{
    const double sum = figure(key);
    if (!isRealAmount(sum))
        throwTypeError(key, QStringLiteral("a sum of holdings"));
    return sum;
}

double JsonReader::figureOr0(const QString &key) const
{
    const JsonValue v = member(key);
    bool parsed = v.isNumber();
    const double read = parsed ? v.toNumber() : v.toText().trimmed().toDouble(&parsed);
    if (!parsed)
        return 0;
    if (!isRealFigure(read))
        throwTypeError(key, QStringLiteral("a real figure"));
    return read;
}

QString JsonReader::text(const QString &key, const QString &fallback) const
{
    return optionalText(key).value_or(fallback);
}

std::optional<QString> JsonReader::optionalText(const QString &key) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isText())
        throwTypeError(key, QStringLiteral("a text"));
    return v.toString();
}

QString JsonReader::anyAsText(const QString &key, const QString &fallback) const
{
    const JsonValue v = member(key);
    return present(v) ? v.toText() : fallback;
}

QString JsonReader::line(const QString &key, const QString &fallback) const
{
    return shown(text(key, fallback), kLineLength);
}

std::optional<QString> JsonReader::optionalLine(const QString &key) const
{
    std::optional<QString> value = optionalText(key);
    if (value)
        value = shown(*value, kLineLength);
    return value;
}

QString JsonReader::anyAsLine(const QString &key, const QString &fallback) const
{
    return shown(anyAsText(key, fallback), kLineLength);
}

QString JsonReader::paragraph(const QString &key, const QString &fallback) const
{
    return shown(text(key, fallback), kParagraphLength);
}

QString JsonReader::sharedText(const QString &key, const QString &fallback) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return TextPool::shared(fallback);
    if (!v.isText())
        throwTypeError(key, QStringLiteral("a text"));
    return TextPool::sharedOf(elementOf(v._element).get_string().value_unsafe(), textOf);
}

QString JsonReader::sharedLine(const QString &key, const QString &fallback) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return TextPool::shared(shown(fallback, kLineLength));
    if (!v.isText())
        throwTypeError(key, QStringLiteral("a text"));
    return TextPool::sharedOf(elementOf(v._element).get_string().value_unsafe(),
                              [](std::string_view utf8) { return shown(textOf(utf8), kLineLength); });
}

QString JsonReader::sharedAnyAs(const QString &key, QString (*make)(std::string_view utf8)) const
{
    const JsonValue v = member(key);
    if (v.isText())
        return TextPool::sharedOf(elementOf(v._element).get_string().value_unsafe(), make);
    const QByteArray utf8 = present(v) ? v.toText().toUtf8() : QByteArray();
    return TextPool::sharedOf(std::string_view(utf8.constData(), std::size_t(utf8.size())), make);
}

QString JsonReader::shown(const QString &text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    qsizetype kept = length - 1;
    if (text.at(kept - 1).isHighSurrogate())
        --kept; // never half a character
    return text.left(kept) + QChar(0x2026);
}

bool JsonReader::flag(const QString &key) const
{
    const JsonValue v = member(key);
    return v.type() == JsonValue::Type::boolean && elementOf(v._element).get_bool().value_unsafe();
}

bool JsonReader::flagOrDefault(const QString &key, bool fallback) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return fallback;
    if (v.type() != JsonValue::Type::boolean)
        throwTypeError(key, QStringLiteral("true or false"));
    return elementOf(v._element).get_bool().value_unsafe();
}

std::optional<QDateTime> JsonReader::localTime(const QString &key) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return std::nullopt;
    auto time =
        v.isText() ? isoTimeOf(elementOf(v._element).get_string().value_unsafe()) : parseIsoTime(v.toText());
    if (time)
        time = time->toLocalTime();
    return time;
}

std::optional<QDateTime> JsonReader::timeAsSent(const QString &key) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return std::nullopt;
    if (!v.isText())
        throwTypeError(key, QStringLiteral("a text"));
    return isoTimeOf(elementOf(v._element).get_string().value_unsafe());
}

JsonReader JsonReader::objectOrEmpty(const QString &key) const
{
    return value(key).toObject();
}

JsonValue JsonReader::listMember(const QString &key) const
{
    const JsonValue v = member(key);
    if (!present(v))
        return {};
    if (!v.isList())
        throwTypeError(key, QStringLiteral("a list"));
    return v;
}

JsonValue JsonValue::parse(const QByteArray &json)
{
    auto parse = std::make_shared<Parse>();
    // Parsed in place when the bytes are followed by room enough of their own allocation for the parser's
    // wide reads; else the parser copies them.
    static_assert(JsonValue::kRoomAfter >= qsizetype(simdjson::SIMDJSON_PADDING));
    const bool roomAfter = json.capacity() - json.size() >= kRoomAfter;
    auto parser = std::make_shared<dom::parser>();
    dom::element root;
    const std::size_t length = std::size_t(json.size());
    const bool isLong = length >= kPagesAheadFrom;
    // Letting go of a long text's parser gives back tens of megabytes, which the reading need not wait for.
    const auto letGo = qScopeGuard([&parser, isLong] {
        if (isLong)
            QThreadPool::globalInstance()->start([parser]() mutable { parser.reset(); });
    });
    // simdjson counts the root object as a level of its own: 1,024 nested lists and objects under an object,
    // as before, and no more.
    if (parser->allocate(length, kDeepest + 1))
        return {};
    std::optional<PagesAhead> pagesAhead;
    if (isLong) {
        if (parse->document.allocate(length))
            return {};
        pagesAhead.emplace(*parser, parse->document, length);
    }
    if (parser
            ->parse_into_document(parse->document, reinterpret_cast<const uint8_t *>(json.constData()),
                                  length, !roomAfter)
            .get(root))
        return {};
    pagesAhead.reset();
    return JsonValue(stored(root), typeOf(root), std::move(parse));
}

namespace {

// How a token of a JSON text ends: whole, at the end of the input before it could, or on a byte no JSON
// text has there.
enum class Token
{
    whole,
    cut,
    garbled,
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(const char *at, const char *end)
{
    return at < end && *at >= '0' && *at <= '9';
}

// A text from its opening quote, `at` left past its closing one. Its UTF-8 is checked as the parser checks
// it, so that a sequence cut by the end is told from one that is wrong.
Token scanText(const char *&at, const char *end)
{
    for (++at; at < end;) {
        const auto c = static_cast<unsigned char>(*at++);
        if (c == '"')
            return Token::whole;
        if (c < 0x20)
            return Token::garbled;
        if (c == '\\') {
            if (at == end)
                return Token::cut;
            const char escaped = *at++;
            if (escaped == 'u') {
                for (int i = 0; i < 4; ++i, ++at) {
                    if (at == end)
                        return Token::cut;
                    if (!std::isxdigit(static_cast<unsigned char>(*at)))
                        return Token::garbled;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
                return Token::garbled;
            }
            continue;
        }
        if (c < 0x80)
            continue;
        int following = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            following = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            following = 2;
            low = c == 0xE0 ? 0xA0 : low;   // no overlong form
            high = c == 0xED ? 0x9F : high; // no surrogate
        } else if (c >= 0xF0 && c <= 0xF4) {
            following = 3;
            low = c == 0xF0 ? 0x90 : low;
            high = c == 0xF4 ? 0x8F : high; // nothing past U+10FFFF
        } else {
            return Token::garbled;
        }
        for (int i = 0; i < following; ++i, ++at) {
            if (at == end)
                return Token::cut;
            const auto next = static_cast<unsigned char>(*at);
            if (next < low || next > high)
                return Token::garbled;
            low = 0x80;
            high = 0xBF;
        }
    }
    return Token::cut;
}

// A number from its first byte, `at` left past it.
Token scanNumber(const char *&at, const char *end)
{
    const auto digits = [&at, end] {
        while (isDigit(at, end))
            ++at;
    };
    if (*at == '-')
        ++at;
    if (at == end)
        return Token::cut;
    if (*at == '0')
        ++at;
    else if (isDigit(at, end))
        digits();
    else
        return Token::garbled;
    if (at < end && *at == '.') {
        if (++at == end)
            return Token::cut;
        if (!isDigit(at, end))
            return Token::garbled;
        digits();
    }
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        if (at == end)
            return Token::cut;
        if (!isDigit(at, end))
            return Token::garbled;
        digits();
    }
    return Token::whole;
}

// true, false or null from its first byte, `at` left past it.
Token scanLiteral(const char *&at, const char *end)
{
    for (const std::string_view word : {"true", "false", "null"}) {
        if (word.front() != *at)
            continue;
        for (const char c : word) {
            if (at == end)
                return Token::cut;
            if (*at++ != c)
                return Token::garbled;
        }
        return Token::whole;
    }
    return Token::garbled;
}

} // namespace

bool JsonValue::endsEarly(QByteArrayView json)
{
    enum class Next
    {
        value,
        valueOrClose, // first in a list
        key,
        keyOrClose, // first in an object
        colon,
        commaOrClose,
        nothing, // the text is complete
    };
    std::vector<char> open; // what closes each list and object left open, innermost last
    Next next = Next::value;
    const char *at = json.data();
    const char *const end = at + json.size();
    while (at < end) {
        const char c = *at;
        if (isBlank(c)) {
            ++at;
            continue;
        }
        const bool mayClose =
            next == Next::valueOrClose || next == Next::keyOrClose || next == Next::commaOrClose;
        if (mayClose && c == open.back()) {
            open.pop_back();
            ++at;
            next = open.empty() ? Next::nothing : Next::commaOrClose;
            continue;
        }
        Token token = Token::whole;
        switch (next) {
        case Next::nothing:
            return false;
        case Next::colon:
            if (c != ':')
                return false;
            ++at;
            next = Next::value;
            continue;
        case Next::commaOrClose:
            if (c != ',')
                return false;
            ++at;
            next = open.back() == '}' ? Next::key : Next::value;
            continue;
        case Next::key:
        case Next::keyOrClose:
            if (c != '"')
                return false;
            token = scanText(at, end);
            next = Next::colon;
            break;
        case Next::value:
        case Next::valueOrClose:
            if (c == '{' || c == '[') {
                // Deeper than any reply is read, whether cut or not.
                if (open.size() > kDeepest)
                    return false;
                open.push_back(c == '{' ? '}' : ']');
                ++at;
                next = c == '{' ? Next::keyOrClose : Next::valueOrClose;
                continue;
            }
            if (c == '"')
                token = scanText(at, end);
            else if (c == '-' || (c >= '0' && c <= '9'))
                token = scanNumber(at, end);
            else
                token = scanLiteral(at, end);
            next = open.empty() ? Next::nothing : Next::commaOrClose;
            break;
        }
        if (token != Token::whole)
            return token == Token::cut;
    }
    return next != Next::nothing;
}

double JsonValue::toNumber() const
{
    return isNumber() ? elementOf(_element).get_double().value_unsafe() : 0;
}

QString JsonValue::toString() const
{
    return isText() ? textOf(elementOf(_element).get_string().value_unsafe()) : QString();
}

QString JsonValue::toText() const
{
    const dom::element element = elementOf(_element);
    switch (_type) {
    case Type::text:
        return toString();
    case Type::boolean:
        return element.get_bool().value_unsafe() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::number: {
        // An integer keeps all the digits an id may have; a whole number past them reads as a double.
        if (element.type() == dom::element_type::INT64) {
            const int64_t whole = element.get_int64().value_unsafe();
            if (std::abs(double(whole)) < 9e18)
                return QString::number(whole);
        }
        const double d = toNumber();
        if (std::trunc(d) == d && std::abs(d) < 9e18)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Type::null:
    case Type::missing:
        return QStringLiteral("null");
    case Type::list:
    case Type::object:
        return textOf(simdjson::minify(element));
    }
    return {};
}

JsonReader JsonValue::toObject() const
{
    return isObject() ? JsonReader(*this) : JsonReader();
}

QList<JsonValue> JsonValue::items() const
{
    QList<JsonValue> list = JsonReader::borrowedItems(*this);
    for (JsonValue &item : list)
        item._parse = _parse;
    return list;
}

JsonReader JsonReader::parse(const QByteArray &json)
{
    const JsonValue root = JsonValue::parse(json);
    if (!root.isObject())
        throwTypeError(QStringLiteral("reply"), QStringLiteral("an object"));
    return JsonReader(root);
}

QList<JsonValue> JsonReader::borrowedItems(const JsonValue &list)
{
    QList<JsonValue> items;
    if (!list.isList())
        return items;
    const dom::array array = elementOf(list._element).get_array().value_unsafe();
    items.reserve(qsizetype(array.size()));
    for (const dom::element item : array)
        items.append(JsonValue(stored(item), typeOf(item), nullptr));
    return items;
}

qsizetype JsonReader::itemCount(const JsonValue &list)
{
    return list.isList() ? qsizetype(elementOf(list._element).get_array().value_unsafe().size()) : 0;
}

void JsonReader::forEachItem(const JsonValue &list, const std::function<void(const JsonValue &item)> &each)
{
    if (!list.isList())
        return;
    const dom::array array = elementOf(list._element).get_array().value_unsafe();
    for (const dom::element item : array)
        each(JsonValue(stored(item), typeOf(item), nullptr));
}

namespace {
// Where piece `piece` of `count` items cut into `pieces` starts: the first pieces take one more.
qsizetype pieceFrom(qsizetype count, qsizetype pieces, qsizetype piece)
{
    return piece * (count / pieces) + std::min(piece, count % pieces);
}

// The value after `element` in its list or object: the step simdjson's iterators take, which they cannot
// take from a value of their own.
dom::element after(const dom::element &element)
{
    simdjson::internal::tape_ref tape;
    static_assert(sizeof tape == sizeof element && std::is_trivially_copyable_v<decltype(tape)>);
    std::memcpy(static_cast<void *>(&tape), static_cast<const void *>(&element), sizeof tape);
    tape.json_index = tape.after_element();
    dom::element next;
    std::memcpy(static_cast<void *>(&next), static_cast<const void *>(&tape), sizeof next);
    return next;
}
} // namespace

JsonReader::ListWalk::ListWalk(const JsonValue &list, qsizetype pieces)
    : _list(list._element), _starts(std::size_t(std::max<qsizetype>(pieces, 0)))
{
    const qsizetype count = itemCount(list);
    if (count == 0)
        _starts.clear();
    for (qsizetype piece = 0; piece <= qsizetype(_starts.size()); ++piece)
        _from.push_back(pieceFrom(count, qsizetype(_starts.size()), piece));
}

void JsonReader::ListWalk::walk()
{
    if (_starts.empty())
        return;
    const dom::array array = elementOf(_list).get_array().value_unsafe();
    std::size_t piece = 0;
    qsizetype at = 0;
    for (const dom::element item : array) {
        if (at++ != _from[piece])
            continue;
        _starts[piece] = stored(item);
        _found.store(qsizetype(++piece), std::memory_order_release);
        _found.notify_all();
        if (piece == _starts.size())
            break;
    }
}

void JsonReader::ListWalk::forEachItem(qsizetype piece,
                                       const std::function<void(const JsonValue &item)> &each) const
{
    if (std::size_t(piece) >= _starts.size())
        return;
    for (qsizetype found = _found.load(std::memory_order_acquire); found <= piece;
         found = _found.load(std::memory_order_acquire))
        _found.wait(found, std::memory_order_acquire);
    dom::element item = elementOf(_starts[std::size_t(piece)]);
    const qsizetype count = from(piece + 1) - from(piece);
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            item = after(item);
        each(JsonValue(stored(item), typeOf(item), nullptr));
    }
}

void JsonReader::inPieces(qsizetype count, qsizetype pieces,
                          const std::function<void(qsizetype piece, qsizetype from, qsizetype to)> &work)
{
    std::vector<qsizetype> order(std::size_t(std::max<qsizetype>(pieces, 1)));
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::exception_ptr> errors(order.size());
    TextPool *const shared = TextPool::current();
    const auto pieceCount = qsizetype(order.size());
    QtConcurrent::blockingMap(order, [&](qsizetype piece) {
        const qsizetype from = pieceFrom(count, pieceCount, piece);
        const qsizetype to = pieceFrom(count, pieceCount, piece + 1);
        try {
            std::optional<TextPool> pool;
            if (shared)
                pool.emplace(shared);
            work(piece, from, to);
        } catch (...) {
            errors[std::size_t(piece)] = std::current_exception();
        }
    });
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

// parseIsoTime of the text in `utf8`, which is nearly always read without making the text.
std::optional<QDateTime> JsonReader::isoTimeOf(std::string_view utf8)
{
    if (std::optional<QDateTime> utc = parseUtcSeconds(utf8))
        return utc;
    return parseIsoTime(textOf(utf8));
}

std::optional<QDateTime> JsonReader::parseIsoTime(const QString &text)
{
    if (std::optional<QDateTime> utc = parseUtcSeconds(text))
        return utc;
    static const QRegularExpression pattern(
        QStringLiteral(
            R"(^([0-9]{4}-[0-9]{2}-[0-9]{2})(?:[T ]([0-9]{2}:[0-9]{2}(?::[0-9]{2})?)(?:[.,]([0-9]+))?)?\s*(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern fixed where each digit stands: read them in place, which a long list of times feels.
    const QStringView day = m.capturedView(1);
    const QDate date(day.mid(0, 4).toInt(), day.mid(5, 2).toInt(), day.mid(8, 2).toInt());
    QTime time(0, 0);
    if (m.hasCaptured(2)) {
        const QStringView clock = m.capturedView(2);
        time = QTime(clock.mid(0, 2).toInt(), clock.mid(3, 2).toInt(),
                     clock.size() > 5 ? clock.mid(6, 2).toInt() : 0);
        if (m.hasCaptured(3))
            time =
                time.addMSecs(static_cast<int>(QStringLiteral("0.%1").arg(m.captured(3)).toDouble() * 1000));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(4).toUpper();
    if (zone.isEmpty())
        return QDateTime(date, time, Qt::LocalTime);
    if (zone == QLatin1String("Z"))
        return QDateTime(date, time, Qt::UTC);
    const QString digits = QString(zone).remove(QLatin1Char(':'));
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.size() > 3 ? digits.mid(3, 2).toInt() : 0;
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    return QDateTime(date, time, Qt::OffsetFromUTC, sign * (hours * 3600 + minutes * 60)).toUTC();
}

} // namespace talvix
