#pragma once

#include <QArrayDataPointer>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace talvix {

class JsonReader;

// One value of a JSON text parsed once (simdjson): missing (no such member, or no JSON at all), null, a
// boolean, a number, a text, a list or an object. A value keeps the parse it reads from while it lives.
class JsonValue
{
public:
    enum class Type
    {
        missing,
        null,
        boolean,
        number,
        text,
        list,
        object,
    };

    JsonValue() = default;
    // `json` parsed as a whole; missing when it is no JSON text (cut, garbled, nested deeper than 1,024
    // lists and objects).
    static JsonValue parse(const QByteArray &json);
    // Bytes that the allocation of a text should hold past its end for parse to read it where it lies: a
    // text without them is copied first.
    static constexpr qsizetype kRoomAfter = 64;
    // Whether `json` is no JSON text only because it ends too soon: nothing but blanks, or the start of one
    // that stops inside a list, an object, a text, a number or a literal. What parse refuses for any other
    // reason (garbled, or complete and nested too deep) is not.
    static bool endsEarly(QByteArrayView json);

    Type type() const { return _type; }
    // Neither missing nor null.
    bool isPresent() const { return _type != Type::missing && _type != Type::null; }
    bool isNumber() const { return _type == Type::number; }
    bool isText() const { return _type == Type::text; }
    bool isList() const { return _type == Type::list; }
    bool isObject() const { return _type == Type::object; }

    // A number's value; 0 for anything else.
    double toNumber() const;
    // A text's value; empty for anything else.
    QString toString() const;
    // In its text form: a text as is, a whole number as its digits, a boolean as true or false, null (and
    // missing) as null, a list or an object as compact JSON.
    QString toText() const;
    // An object's members; an empty object for anything else.
    JsonReader toObject() const;
    // A list's items, in order; none for anything else.
    QList<JsonValue> items() const;

private:
    friend class JsonReader;

    // simdjson::dom::element, kept opaque: its header is heavy for every file that reads JSON.
    using Element = std::array<std::byte, 16>;
    JsonValue(const Element &element, Type type, std::shared_ptr<const void> parse)
        : _element(element), _type(type), _parse(std::move(parse))
    {}
    // The same value, without keeping the parse: for a reader that lives only inside a call that keeps it.
    JsonValue borrowed() const { return JsonValue(_element, _type, nullptr); }

    Element _element{};
    Type _type = Type::missing;
    std::shared_ptr<const void> _parse;
};

// Reads the members of one JSON object by the reading rules every record uses. A JSON null counts as a
// missing member everywhere; of a member given twice, the last counts. A member of a type the rule refuses
// throws JsonTypeError.
class JsonReader
{
public:
    // An object without members.
    JsonReader() = default;
    // The object `json` holds; JsonTypeError when it is no JSON object.
    static JsonReader parse(const QByteArray &json);

    // The first of the keys whose member is present (not missing, not null), else the last key.
    QString pick(std::initializer_list<const char *> keys) const;
    bool has(const QString &key) const;
    JsonValue value(const QString &key) const;

    double numberOr0(const QString &key) const;
    double number(const QString &key, double fallback = 0) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    double numberOrDefault(const QString &key, double fallback) const;
    // A JSON number as is; any other value's text parsed as a decimal number (0 when it does not parse).
    double money(const QString &key) const;
    // A headline figure (a total, a balance, a profit or loss): a JSON number, or a text of a decimal
    // number. Missing, null or anything else throws: a reply without its headline is of the wrong shape,
    // never one of 0. So does a number that cannot be a real figure (core/number-text.h): it would stand
    // for nothing.
    double figure(const QString &key) const;
    // A headline sum of holdings (a total balance or value), read as a figure: below 0 it cannot be real
    // either, and throws.
    double holdings(const QString &key) const;
    // A figure shown beside a headline (a share of it): read as money is, but one that cannot be a real
    // figure throws, as a headline's does.
    double figureOr0(const QString &key) const;
    QString text(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optionalText(const QString &key) const;
    QString anyAsText(const QString &key, const QString &fallback = {}) const;

    // Texts that are only shown, cut to what a screen can show, as laying out megabytes stalls the app: a
    // line (a name, label, symbol or title) or a paragraph (a message). A text the user edits and saves
    // back is read whole, with the readers above.
    static constexpr qsizetype kLineLength = 200;
    static constexpr qsizetype kParagraphLength = 10000;
    QString line(const QString &key, const QString &fallback = {}) const;
    std::optional<QString> optionalLine(const QString &key) const;
    QString anyAsLine(const QString &key, const QString &fallback = {}) const;
    QString paragraph(const QString &key, const QString &fallback = {}) const;
    // TextPool::shared(text(key, fallback)) and TextPool::shared(line(key, fallback)), for a text that
    // repeats across thousands of records (a symbol, a side, a status): a repeat is not made again.
    QString sharedText(const QString &key, const QString &fallback = {}) const;
    QString sharedLine(const QString &key, const QString &fallback = {}) const;
    // A repeating text of any value, as TextPool::sharedOf gives it: `make` turns the member's text form
    // (UTF-8; empty when missing or null) into what is kept, and runs once per distinct text.
    QString sharedAnyAs(const QString &key, QString (*make)(std::string_view utf8)) const;
    // At most `length` characters of `text`, the last one "…" when it was longer.
    static QString shown(const QString &text, qsizetype length);
    bool flag(const QString &key) const;
    bool flagOrDefault(const QString &key, bool fallback) const;
    std::optional<QDateTime> localTime(const QString &key) const;
    std::optional<QDateTime> timeAsSent(const QString &key) const;
    JsonReader objectOrEmpty(const QString &key) const;

    template <typename Read> auto objectListStrict(const QString &key, Read read) const
    {
        return readObjectList(listMember(key), read, true);
    }
    template <typename Read> auto objectListLenient(const QString &key, Read read) const
    {
        return readObjectList(listMember(key), read, false);
    }
    // A strict list whose length is a headline figure (the open positions, the open orders): missing
    // throws as well.
    template <typename Read> auto countedObjectList(const QString &key, Read read) const
    {
        if (!has(key))
            throwTypeError(key, QStringLiteral("a list"));
        return objectListStrict(key, read);
    }

    // A list of at least this many items is read in pieces on every core (inPieces), so `read` reads nothing
    // but its item.
    static inline qsizetype piecedListItems = 4096;

    // Items of a list become records in order; strict refuses non-object items, lenient skips them. The
    // reader `read` is given lives for that call only.
    template <typename Read> static auto readObjectList(const JsonValue &list, Read read, bool strict)
    {
        using Record = decltype(read(std::declval<const JsonReader &>()));
        const qsizetype count = itemCount(list);
        if (count < piecedListItems) {
            // Walked in place: a copy of each item's place first would cost a long list a tenth of its
            // reading.
            QList<Record> records;
            records.reserve(count);
            Members members;
            forEachItem(list,
                        [&](const JsonValue &item) { readObject(records, members, item, read, strict); });
            return records;
        }
        // The pieces make their records in place, in the one list they end in: joining lists of pieces moved
        // every record once more. The first piece walks the list first, so each other one starts as soon as
        // its first item is found.
        const qsizetype pieceCount = std::min<qsizetype>(count, 4 * QThread::idealThreadCount());
        ListWalk walk(list, pieceCount);
        QArrayDataPointer<Record> made(QTypedArrayData<Record>::allocate(count));
        Q_CHECK_PTR(made.data());
        std::vector<qsizetype> madeBy(std::size_t(pieceCount), 0);
        try {
            inPieces(count, pieceCount, [&](qsizetype piece, qsizetype from, qsizetype) {
                if (piece == 0)
                    walk.walk();
                Members members;
                Record *next = made.data() + from;
                walk.forEachItem(piece, [&](const JsonValue &item) {
                    if (item.isObject()) {
                        new (next) Record(read(JsonReader(item, &members)));
                        ++next;
                        ++madeBy[std::size_t(piece)];
                    } else if (strict) {
                        throwTypeError(QStringLiteral("list item"), QStringLiteral("an object"));
                    }
                });
            });
        } catch (...) {
            for (qsizetype piece = 0; piece < pieceCount; ++piece)
                std::destroy_n(made.data() + walk.from(piece), madeBy[std::size_t(piece)]);
            throw;
        }
        // Of a lenient list, the items skipped leave gaps, closed here.
        for (qsizetype piece = 0; piece < pieceCount; ++piece) {
            for (qsizetype i = 0; i < madeBy[std::size_t(piece)]; ++i) {
                Record *at = made.data() + walk.from(piece) + i;
                if (at != made.data() + made.size) {
                    new (made.data() + made.size) Record(std::move(*at));
                    at->~Record();
                }
                ++made.size;
            }
        }
        return QList<Record>(std::move(made));
    }

    // A number cut toward zero to a whole one; none when it is not finite or lies beyond qint64, whose
    // conversion would be undefined.
    static std::optional<qint64> wholeNumber(double number);
    // ISO-8601 date and time: a date alone, T or a blank between date and time, optional fractional
    // seconds, an optional Z or numeric offset. Without a zone the time is local.
    static std::optional<QDateTime> parseIsoTime(const QString &text);
    [[noreturn]] static void throwTypeError(const QString &key, const QString &expected);

    // Runs `work(piece, from, to)` for `pieces` consecutive ranges of [0, count) at once on the shared thread
    // pool, this thread taking its share, and returns once all are done. A piece runs with a text pool that
    // shares the texts of this thread's (TextPool::shared). What a piece throws is thrown here: that of the
    // first piece that threw, as a loop over all of them would.
    static void inPieces(qsizetype count, qsizetype pieces,
                         const std::function<void(qsizetype piece, qsizetype from, qsizetype to)> &work);

private:
    friend class JsonValue;

    explicit JsonReader(JsonValue object) : _object(std::move(object)) {}

    // The member `key`, borrowing this reader's hold on the parse.
    JsonValue member(QStringView key) const;
    JsonValue listMember(const QString &key) const;
    static QList<JsonValue> borrowedItems(const JsonValue &list);
    // Finds where each of the pieces inPieces cuts a list into starts, in one walk over it, while the pieces
    // read: so that no piece walks the items before its own, and no list of every item is made.
    class ListWalk
    {
    public:
        ListWalk(const JsonValue &list, qsizetype pieces);
        // The walk; each piece's first item is known as soon as it passes it.
        void walk();
        qsizetype from(qsizetype piece) const { return _from[std::size_t(piece)]; }
        // Once the walk passed its first item.
        void forEachItem(qsizetype piece, const std::function<void(const JsonValue &item)> &each) const;

    private:
        JsonValue::Element _list;
        std::vector<qsizetype> _from; // each piece's first item, and the count at the end
        std::vector<JsonValue::Element> _starts;
        std::atomic<qsizetype> _found = 0; // pieces whose first item the walk passed
    };
    static qsizetype itemCount(const JsonValue &list);
    static void forEachItem(const JsonValue &list, const std::function<void(const JsonValue &item)> &each);

    // The members of the object a list item's reader reads, listed once: a record looks up a dozen of them
    // by name, mostly in the order they were sent, and a scan of the object for each is most of its reading.
    struct Members
    {
        struct Member
        {
            const char *name; // UTF-8, as sent
            std::size_t length;
            JsonValue::Element value;
        };
        JsonValue::Element object{}; // the object listed
        std::vector<Member> list;
        std::size_t last = 0;  // where the last lookup found its member
        bool repeated = false; // whether a name is given twice
    };

    JsonReader(JsonValue object, Members *members) : _object(std::move(object)), _members(members) {}
    JsonValue indexedMember(QStringView key) const;
    static std::optional<QDateTime> isoTimeOf(std::string_view utf8);

    template <typename Record, typename Read>
    static void readObject(QList<Record> &records, Members &members, const JsonValue &item, const Read &read,
                           bool strict)
    {
        if (item.isObject())
            records.append(read(JsonReader(item, &members)));
        else if (strict)
            throwTypeError(QStringLiteral("list item"), QStringLiteral("an object"));
    }

    JsonValue _object; // an object, or missing for one without members
    // Of a list item's reader, which lives only in the call reading the item: its members listed.
    Members *_members = nullptr;
};

} // namespace talvix
