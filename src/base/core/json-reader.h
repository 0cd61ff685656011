#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QThread>

#include "core/json-chunks.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace talvix {

// Reads the members of one JSON object by the reading rules every record uses. A JSON null counts as a
// missing member everywhere. A member of a type the rule refuses throws JsonTypeError.
class JsonReader
{
public:
    explicit JsonReader(QJsonObject object) : _object(std::move(object)) {}

    // The first of the keys whose member is present (not missing, not null), else the last key.
    QString pick(std::initializer_list<const char *> keys) const;
    bool has(const QString &key) const;
    QJsonValue value(const QString &key) const { return _object.value(key); }
    const QJsonObject &object() const { return _object; }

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

    // A list of at least this many items is read in pieces on every core (JsonChunks::inPieces), so `read`
    // reads nothing but its item.
    static inline qsizetype piecedListItems = 4096;

    // Items of an array become records in order; strict refuses non-object items, lenient skips them.
    template <typename Read> static auto readObjectList(const QJsonArray &items, Read read, bool strict)
    {
        using Record = decltype(read(JsonReader(QJsonObject())));
        if (items.size() < piecedListItems)
            return readObjects<Record>(items, 0, items.size(), read, strict);
        QList<QList<Record>> pieces(std::min<qsizetype>(items.size(), 4 * QThread::idealThreadCount()));
        JsonChunks::inPieces(items.size(), pieces.size(), [&](qsizetype piece, qsizetype from, qsizetype to) {
            pieces[piece] = readObjects<Record>(items, from, to, read, strict);
        });
        QList<Record> records;
        records.reserve(items.size());
        for (QList<Record> &piece : pieces)
            records.append(std::move(piece));
        return records;
    }

    // A JSON value in its text form: a string as is, an integer as its digits, a boolean as true or false.
    static QString toText(const QJsonValue &value);
    // ISO-8601 date and time: a date alone, T or a blank between date and time, optional fractional
    // seconds, an optional Z or numeric offset. Without a zone the time is local.
    static std::optional<QDateTime> parseIsoTime(const QString &text);
    [[noreturn]] static void throwTypeError(const QString &key, const QString &expected);

private:
    QJsonArray listMember(const QString &key) const;

    template <typename Record, typename Read>
    static QList<Record> readObjects(const QJsonArray &items, qsizetype from, qsizetype to, const Read &read,
                                     bool strict)
    {
        QList<Record> records;
        records.reserve(to - from);
        for (qsizetype i = from; i < to; ++i) {
            const QJsonValue item = items.at(i);
            if (item.isObject())
                records.append(read(JsonReader(item.toObject())));
            else if (strict)
                throwTypeError(QStringLiteral("list item"), QStringLiteral("an object"));
        }
        return records;
    }

    QJsonObject _object;
};

} // namespace talvix
