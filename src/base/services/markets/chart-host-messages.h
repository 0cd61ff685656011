#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

namespace talvix {

// What the app and the chart host program tell each other over the host's standard streams: one message a
// line, a compact JSON object named by its "kind". The app opens, resizes, focuses and closes chart pages;
// the host says when a page's window exists, when it has loaded or failed, when the keyboard leaves it and
// which link the user followed.
struct ChartHostMessage
{
    enum class Kind
    {
        open,   // app: show `symbol` in the dark look or not, at `size`
        resize, // app: the page's area is now `size`
        focus,  // app: the keyboard enters the page, at its first control when `forward`, else its last
        closed, // app: the page is gone
        shown,  // host: the page's window is `window`, ready to embed
        loaded, // host: the document finished, with the provider's chart when `withChart`
        failed, // host: the page's renderer stopped
        leave,  // host: Tab (`forward`) or Shift+Tab went past the page's last or first control
        browse, // host: the user followed a link to `url`, for the system browser
    };

    Kind kind = Kind::open;
    int page = 0;
    QString symbol;
    bool dark = false;
    QSize size;
    quint64 window = 0;
    bool withChart = false;
    bool forward = true;
    QUrl url;

    static ChartHostMessage open(int page, const QString &symbol, bool dark, QSize size);
    static ChartHostMessage resize(int page, QSize size);
    static ChartHostMessage focus(int page, bool forward);
    static ChartHostMessage closed(int page);
    static ChartHostMessage shown(int page, quint64 window);
    static ChartHostMessage loaded(int page, bool withChart);
    static ChartHostMessage failed(int page);
    static ChartHostMessage leave(int page, bool forward);
    static ChartHostMessage browse(int page, const QUrl &url);

    // The message as one line, its newline included.
    QByteArray encode() const;
    // A line without its newline; none when it is not a whole, well-formed message.
    static std::optional<ChartHostMessage> decode(const QByteArray &line);

    bool operator==(const ChartHostMessage &other) const = default;
};

// Cuts what arrives from the other side into messages, however the stream splits it. A line that is not a
// message, or one longer than any message can be, breaks the channel: from then on it reads nothing.
class ChartHostReader
{
public:
    QList<ChartHostMessage> read(const QByteArray &bytes);
    bool broken() const { return _broken; }

private:
    QByteArray _pending;
    bool _broken = false;
};

} // namespace talvix
