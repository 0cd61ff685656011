#pragma once

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstdint>

namespace talvix {

// A text of a small set that repeats across thousands of records (a symbol, a side, a status), in 4 bytes:
// each distinct text is kept once, for the App's life, and records hold its number. A QString per record
// costs 24 bytes even when its characters are shared, a long history's largest part.
class PooledText
{
public:
    PooledText() = default;
    PooledText(const QString &text); // NOLINT(google-explicit-constructor): a field once a QString
    PooledText(QLatin1String text) : PooledText(QString(text)) {}

    const QString &toString() const;
    operator const QString &() const { return toString(); } // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return _index == 0; }
    qsizetype size() const { return toString().size(); }
    QString toUpper() const { return toString().toUpper(); }
    QString toLower() const { return toString().toLower(); }

    friend bool operator==(PooledText a, PooledText b) { return a._index == b._index; }
    friend bool operator==(PooledText a, const QString &b) { return a.toString() == b; }
    friend bool operator==(PooledText a, QLatin1String b) { return a.toString() == b; }
    friend QString operator+(PooledText a, const QString &b) { return a.toString() + b; }
    friend QString operator+(const QString &a, PooledText b) { return a + b.toString(); }
    friend QString operator+(PooledText a, QChar b) { return a.toString() + b; }

private:
    std::uint32_t _index = 0; // 0: the empty text
};

// A text that differs from record to record (an id), in 16 bytes: up to 15 Latin-1 characters in place,
// anything longer in a QString of its own. A QString of a short id costs 24 bytes and an allocation of 48
// more, which also lie scattered through the heaps of the workers that read a reply.
class CompactText
{
public:
    CompactText() = default;
    CompactText(const QString &text); // NOLINT(google-explicit-constructor): a field once a QString
    CompactText(QLatin1String text) : CompactText(QString(text)) {}
    CompactText(const CompactText &other);
    CompactText(CompactText &&other) noexcept : _bytes(other._bytes) { other._bytes = {}; }
    CompactText &operator=(const CompactText &other);
    CompactText &operator=(CompactText &&other) noexcept;
    ~CompactText();

    QString toString() const;
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)

    bool isEmpty() const { return _bytes[kTag] == 0; }

    friend bool operator==(const CompactText &a, const CompactText &b);
    friend bool operator==(const CompactText &a, const QString &b) { return a.toString() == b; }
    friend bool operator==(const CompactText &a, QLatin1String b) { return a.toString() == b; }
    friend QString operator+(const CompactText &a, const QString &b) { return a.toString() + b; }
    friend QString operator+(const QString &a, const CompactText &b) { return a + b.toString(); }

private:
    static constexpr std::size_t kTag = 15; // the length of a text in place, else kHeld
    static constexpr unsigned char kHeld = 0xff;

    const QString *held() const;

    alignas(8) std::array<unsigned char, 16> _bytes{};
};

} // namespace talvix
