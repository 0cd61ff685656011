/*
 * Turns chart host messages into single JSON lines and back, and cuts a stream of bytes into such
 * lines. The makers (open, resize and the rest) fill only the fields their kind uses, encode
 * writes just those, and decode demands the same ones, so a field added to a kind has to go into
 * all three. ChartHostReader gathers bytes until a newline, passes the line before it to decode
 * and stops for good at the first line that is refused. The only state is the reader's unfinished
 * line and its broken mark.
 */
#include "chart-host-messages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <limits>
#include <utility>

namespace talvix {

namespace {
using Kind = ChartHostMessage::Kind;

// Far above the longest message (a link the page may hand out), far below anything that could hurt.
constexpr qsizetype kLongestLine = 16 * 1024;
// A page's area: nothing on a screen is larger.
constexpr int kLargestSide = 1 << 15;

// Both directions look names up here, so one row serves writing and reading. A kind without a row
// would go out under an empty name, which decode refuses; a new kind needs its row and a larger
// array size.
constexpr std::array<std::pair<Kind, const char *>, 9> kKinds{{
    {Kind::open, "open"},
    {Kind::resize, "resize"},
    {Kind::focus, "focus"},
    {Kind::closed, "closed"},
    {Kind::shown, "shown"},
    {Kind::loaded, "loaded"},
    {Kind::failed, "failed"},
    {Kind::leave, "leave"},
    {Kind::browse, "browse"},
}};

QString kindName(Kind kind)
{
    for (const auto &[each, name] : kKinds) {
        if (each == kind)
            return QString::fromLatin1(name);
    }
    return {};
}

// The match is exact, case included. A "kind" that is missing or not text arrives here as an empty
// string and matches no row.
std::optional<Kind> kindNamed(const QString &name)
{
    for (const auto &[each, eachName] : kKinds) {
        if (name == QLatin1String(eachName))
            return each;
    }
    return std::nullopt;
}

// Asked by both encode and decode, so the two cannot disagree on which kinds carry a width and
// height.
bool hasSize(Kind kind)
{
    return kind == Kind::open || kind == Kind::resize;
}

bool hasDirection(Kind kind)
{
    return kind == Kind::focus || kind == Kind::leave;
}

ChartHostMessage make(Kind kind, int page)
{
    ChartHostMessage message;
    message.kind = kind;
    message.page = page;
    return message;
}

std::optional<int> wholeNumber(const QJsonObject &object, const char *key, int lowest, int highest)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < lowest || number > highest)
        return std::nullopt;
    return int(number);
}
} // namespace

ChartHostMessage ChartHostMessage::open(int page, const QString &symbol, bool dark, QSize size)
{
    ChartHostMessage message = make(Kind::open, page);
    message.symbol = symbol;
    message.dark = dark;
    message.size = size;
    return message;
}

ChartHostMessage ChartHostMessage::resize(int page, QSize size)
{
    ChartHostMessage message = make(Kind::resize, page);
    message.size = size;
    return message;
}

ChartHostMessage ChartHostMessage::focus(int page, bool forward)
{
    ChartHostMessage message = make(Kind::focus, page);
    message.forward = forward;
    return message;
}

ChartHostMessage ChartHostMessage::closed(int page)
{
    return make(Kind::closed, page);
}

ChartHostMessage ChartHostMessage::shown(int page, quint64 window)
{
    ChartHostMessage message = make(Kind::shown, page);
    message.window = window;
    return message;
}

ChartHostMessage ChartHostMessage::loaded(int page, bool withChart)
{
    ChartHostMessage message = make(Kind::loaded, page);
    message.withChart = withChart;
    return message;
}

ChartHostMessage ChartHostMessage::failed(int page)
{
    return make(Kind::failed, page);
}

ChartHostMessage ChartHostMessage::leave(int page, bool forward)
{
    ChartHostMessage message = make(Kind::leave, page);
    message.forward = forward;
    return message;
}

ChartHostMessage ChartHostMessage::browse(int page, const QUrl &url)
{
    ChartHostMessage message = make(Kind::browse, page);
    message.url = url;
    return message;
}

// Compact JSON has no line breaks and a newline inside a text is written as an escape, so the one
// added at the end is the only one in the bytes. The reader relies on that to find where a message
// ends.
QByteArray ChartHostMessage::encode() const
{
    QJsonObject object{{QStringLiteral("kind"), kindName(kind)}, {QStringLiteral("page"), page}};
    if (kind == Kind::open) {
        object.insert(QStringLiteral("symbol"), symbol);
        object.insert(QStringLiteral("dark"), dark);
    }
    if (hasSize(kind)) {
        object.insert(QStringLiteral("width"), size.width());
        object.insert(QStringLiteral("height"), size.height());
    }
    if (kind == Kind::shown) // a window id is 32 bits under X11; as text it cannot lose a digit anyway
        object.insert(QStringLiteral("window"), QString::number(window));
    if (kind == Kind::loaded)
        object.insert(QStringLiteral("chart"), withChart);
    if (hasDirection(kind))
        object.insert(QStringLiteral("forward"), forward);
    // Fully encoded, the address goes out with its special characters as percent codes, a form
    // that the strict parse in decode takes.
    if (kind == Kind::browse)
        object.insert(QStringLiteral("url"), url.toString(QUrl::FullyEncoded));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Needs every field that belongs to the kind and ignores other keys.
// {"kind":"resize","page":3,"width":800,"height":600} gives a resize of page 3 to 800 x 600; the
// same line without "height" gives none.
std::optional<ChartHostMessage> ChartHostMessage::decode(const QByteArray &line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const std::optional<Kind> kind = kindNamed(object.value(QStringLiteral("kind")).toString());
    // Pages count from 1, so the 0 a message holds by default is never taken for a page.
    const std::optional<int> page = wholeNumber(object, "page", 1, std::numeric_limits<int>::max());
    if (!kind || !page)
        return std::nullopt;
    ChartHostMessage message = make(*kind, *page);
    if (*kind == Kind::open) {
        const QJsonValue symbol = object.value(QStringLiteral("symbol"));
        const QJsonValue dark = object.value(QStringLiteral("dark"));
        if (!symbol.isString() || !dark.isBool())
            return std::nullopt;
        message.symbol = symbol.toString();
        message.dark = dark.toBool();
    }
    if (hasSize(*kind)) {
        const std::optional<int> width = wholeNumber(object, "width", 0, kLargestSide);
        const std::optional<int> height = wholeNumber(object, "height", 0, kLargestSide);
        if (!width || !height)
            return std::nullopt;
        message.size = QSize(*width, *height);
    }
    if (*kind == Kind::shown) {
        bool ok = false;
        // The id must come as text: a JSON number reads as an empty string here and fails the
        // conversion. 0 is refused too, being the value of a message without a window.
        message.window = object.value(QStringLiteral("window")).toString().toULongLong(&ok);
        if (!ok || message.window == 0)
            return std::nullopt;
    }
    if (*kind == Kind::loaded) {
        const QJsonValue chart = object.value(QStringLiteral("chart"));
        if (!chart.isBool())
            return std::nullopt;
        message.withChart = chart.toBool();
    }
    if (hasDirection(*kind)) {
        const QJsonValue forward = object.value(QStringLiteral("forward"));
        if (!forward.isBool())
            return std::nullopt;
        message.forward = forward.toBool();
    }
    if (*kind == Kind::browse) {
        // Strict mode leaves a malformed address invalid instead of mending it. A relative one is
        // refused because the receiver has no base to complete it with.
        message.url = QUrl(object.value(QStringLiteral("url")).toString(), QUrl::StrictMode);
        if (!message.url.isValid() || message.url.isRelative())
            return std::nullopt;
    }
    return message;
}

// Gives the messages these bytes complete, perhaps none. Messages ahead of a bad line are still
// returned, so the caller has to look at broken() as well as at the list.
QList<ChartHostMessage> ChartHostReader::read(const QByteArray &bytes)
{
    QList<ChartHostMessage> messages;
    if (_broken)
        return messages;
    _pending += bytes;
    qsizetype start = 0;
    for (qsizetype end = _pending.indexOf('\n'); end >= 0; end = _pending.indexOf('\n', start)) {
        // The length is checked first, so an overlong line is never parsed. It leaves out the
        // newline: 16384 bytes pass, 16385 do not. An empty line is no JSON object and breaks the
        // channel too.
        const std::optional<ChartHostMessage> message =
            end - start <= kLongestLine ? ChartHostMessage::decode(_pending.mid(start, end - start))
                                        : std::nullopt;
        if (!message) {
            _broken = true;
            _pending.clear();
            return messages;
        }
        messages.append(*message);
        start = end + 1;
    }
    // The finished lines are cut off in one go after the loop; what stays is the start of a line
    // whose newline has yet to come.
    _pending.remove(0, start);
    // A tail already over the limit cannot become a valid line, so waiting for its newline would
    // only let the buffer grow.
    if (_pending.size() > kLongestLine) {
        _broken = true;
        _pending.clear();
    }
    return messages;
}

} // namespace talvix
