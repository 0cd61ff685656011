#include "json-chunks.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentMap>

#include "core/text-pool.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <optional>
#include <vector>

namespace talvix {

namespace {
// Deeper than this, fromJson's own limit on nesting could refuse a text whose pieces it would take.
constexpr std::size_t kDeepest = 256;

// The longest list of a text, from its "[" to its "]", and the commas between its items where it is cut.
struct LongestList
{
    qsizetype open = -1;
    qsizetype close = -1;
    QList<qsizetype> cuts;
};

// Found by brackets outside strings; none when they do not match or nest too deep, or when the list is too
// short to cut. Where it errs on a text that does not parse, the parse of a piece or of the rest fails.
std::optional<LongestList> longestList(const QByteArray &json, qsizetype pieceBytes)
{
    struct Open
    {
        qsizetype at;
        bool list;
        qsizetype lastCut;
        QList<qsizetype> cuts;
    };
    std::vector<Open> open;
    LongestList longest;
    const char *text = json.constData();
    const qsizetype size = json.size();
    for (qsizetype i = 0; i < size; ++i) {
        switch (text[i]) {
        case '"':
            for (++i; i < size && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            break;
        case '[':
        case '{':
            if (open.size() == kDeepest)
                return std::nullopt;
            open.push_back({i, text[i] == '[', i, {}});
            break;
        case ']':
        case '}':
            if (open.empty() || open.back().list != (text[i] == ']'))
                return std::nullopt;
            if (open.back().list && i - open.back().at > longest.close - longest.open)
                longest = {open.back().at, i, std::move(open.back().cuts)};
            open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().list && i - open.back().lastCut >= pieceBytes) {
                open.back().cuts.append(i);
                open.back().lastCut = i;
            }
            break;
        default:
            break;
        }
    }
    if (!open.empty() || longest.cuts.isEmpty())
        return std::nullopt;
    return longest;
}

// The items of "[" + the text from `from` to `to` + "]"; none unless they parse and are at least one (an
// empty piece stands for two commas in a row, or one before the "]").
std::optional<QJsonArray> itemsBetween(const QByteArray &json, qsizetype from, qsizetype to)
{
    QByteArray piece;
    piece.reserve(to - from + 2);
    piece.append('[').append(json.constData() + from, to - from).append(']');
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(piece, &error);
    if (error.error != QJsonParseError::NoError || parsed.array().isEmpty())
        return std::nullopt;
    return parsed.array();
}

// Puts `list` in place of the text `marker` inside `value`; whether it was there.
bool putInPlace(QJsonValue &value, const QString &marker, const QJsonArray &list)
{
    if (value.isString() && value.toString() == marker) {
        value = list;
        return true;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            QJsonValue inner = member.value();
            if (putInPlace(inner, marker, list)) {
                member.value() = inner;
                value = object;
                return true;
            }
        }
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue inner = array.at(i);
            if (putInPlace(inner, marker, list)) {
                array.replace(i, inner);
                value = array;
                return true;
            }
        }
    }
    return false;
}

// Only what JSON takes for white space.
bool isBlank(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

// The document of `json` read in pieces; none when a piece or the rest does not parse.
std::optional<QJsonDocument> parsedInPieces(const QByteArray &json, const LongestList &list)
{
    QList<qsizetype> starts{list.open + 1};
    for (const qsizetype cut : list.cuts)
        starts << cut + 1;
    QList<qsizetype> ends = list.cuts;
    ends << list.close;
    QList<std::optional<QJsonArray>> parts(starts.size());
    JsonChunks::inPieces(parts.size(), parts.size(), [&](qsizetype piece, qsizetype, qsizetype) {
        parts[piece] = itemsBetween(json, starts.at(piece), ends.at(piece));
    });
    QJsonArray joined;
    for (const std::optional<QJsonArray> &part : std::as_const(parts)) {
        if (!part)
            return std::nullopt;
        for (const QJsonValue &item : *part)
            joined.append(item);
    }

    const QByteArrayView before = QByteArrayView(json).first(list.open);
    const QByteArrayView after = QByteArrayView(json).sliced(list.close + 1);
    if (isBlank(before) && isBlank(after))
        return QJsonDocument(joined);
    // A marker no reply holds: the rest parses as the whole would, whatever the list's place or its key.
    const QString marker = QStringLiteral("talvix-list-%1")
                               .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray rest = before.toByteArray() + '"' + marker.toLatin1() + '"' + after.toByteArray();
    QJsonParseError error;
    const QJsonDocument outside = QJsonDocument::fromJson(rest, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QJsonValue whole = outside.isArray() ? QJsonValue(outside.array()) : QJsonValue(outside.object());
    putInPlace(whole, marker, joined); // not there when a later member of the same key replaced it
    return whole.isArray() ? QJsonDocument(whole.toArray()) : QJsonDocument(whole.toObject());
}
} // namespace

QJsonDocument JsonChunks::parse(const QByteArray &json)
{
    if (json.size() >= 2 * pieceBytes) {
        if (const std::optional<LongestList> list = longestList(json, pieceBytes)) {
            if (std::optional<QJsonDocument> parsed = parsedInPieces(json, *list))
                return *parsed;
        }
    }
    return QJsonDocument::fromJson(json);
}

void JsonChunks::inPieces(qsizetype count, qsizetype pieces,
                          const std::function<void(qsizetype piece, qsizetype from, qsizetype to)> &work)
{
    std::vector<qsizetype> order(std::size_t(std::max<qsizetype>(pieces, 1)));
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::exception_ptr> errors(order.size());
    TextPool *const shared = TextPool::current();
    const qsizetype each = count / qsizetype(order.size());
    const qsizetype longer = count % qsizetype(order.size()); // the first pieces take one more
    QtConcurrent::blockingMap(order, [&](qsizetype piece) {
        const qsizetype from = piece * each + std::min(piece, longer);
        const qsizetype to = from + each + (piece < longer ? 1 : 0);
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

} // namespace talvix
