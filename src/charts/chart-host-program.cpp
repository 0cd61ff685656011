/*
 * Serves the app's requests for chart pages: _read() turns bytes from the input descriptor into
 * messages, _handle() applies each to the window kept in _pages under its page number, and what a
 * page reports goes back through _send(). A page is a top-level window whose X11 id is sent to the
 * app, and the keyboard changes hands with direct X requests. The process quits once a read or
 * write shows the channel closed.
 */
#include "chart-host-program.h"

#include <QApplication>
#include <QDebug>
#include <QWindow>

#include "chart-web-view.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <unistd.h>

namespace talvix {

namespace {
// Out of sight until the app has taken the window into its page.
constexpr QPoint kUnseen(-32000, -32000);

// Null when Qt does not run on X11; the X focus then stays where it is.
xcb_connection_t *display()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The app's window that holds `window`.
xcb_window_t holderOf(xcb_window_t window)
{
    xcb_connection_t *connection = display();
    if (!connection)
        return XCB_NONE;
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    // The reply is null when the query fails, for example for a window already gone; XCB_NONE then
    // makes giveKeyboardTo() do nothing.
    const xcb_window_t parent = tree ? tree->parent : XCB_NONE;
    free(tree);
    return parent;
}

void giveKeyboardTo(xcb_window_t window)
{
    if (xcb_connection_t *connection = display(); connection && window != XCB_NONE) {
        // Should the window stop being viewable, X passes the focus to its parent. The request may
        // sit in xcb's buffer until the flush.
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}
} // namespace

ChartHostProgram::ChartHostProgram(int input, int output)
    : _input(input), _output(output), _notifier(input, QSocketNotifier::Read)
{
    connect(&_notifier, &QSocketNotifier::activated, this, [this] { _read(); });
    // A click into a page gives it the keyboard, which an embedded window does not get by itself.
    qApp->installEventFilter(this);
}

ChartHostProgram::~ChartHostProgram()
{
    qApp->removeEventFilter(this);
}

void ChartHostProgram::_read()
{
    char buffer[4096];
    const ssize_t count = ::read(_input, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) { // the app closed the channel: it is done with charts, or gone
        // A closed channel stays readable, so the notifier would keep firing until the event loop
        // ends.
        _notifier.setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    for (const ChartHostMessage &message : _reader.read(QByteArray(buffer, count)))
        _handle(message);
    if (_reader.broken()) {
        qWarning().noquote() << "❌ Chart host: the app sent something that is not a message";
        _notifier.setEnabled(false);
        QCoreApplication::exit(1);
    }
}

void ChartHostProgram::_handle(const ChartHostMessage &message)
{
    using Kind = ChartHostMessage::Kind;
    // A number without a window leaves `view` null: only open acts then, and open for a number in
    // use does nothing.
    const auto page = _pages.find(message.page);
    ChartWebView *view = page != _pages.end() ? page->second.get() : nullptr;
    switch (message.kind) {
    case Kind::open:
        if (!view)
            _open(message);
        break;
    case Kind::resize:
        if (view)
            view->resize(message.size);
        break;
    case Kind::focus:
        if (view)
            _focus(view, message.forward);
        break;
    case Kind::closed:
        if (view)
            _pages.erase(page);
        break;
    case Kind::shown:
    case Kind::loaded:
    case Kind::failed:
    case Kind::leave:
    case Kind::browse:
        break; // the host's own words
    }
}

void ChartHostProgram::_open(const ChartHostMessage &message)
{
    // The callbacks outlive the message, so they take the number by value.
    const int page = message.page;
    ChartPageEvents events;
    events.finished = [this, page](bool withChart) { _send(ChartHostMessage::loaded(page, withChart)); };
    events.failed = [this, page] { _send(ChartHostMessage::failed(page)); };
    events.browse = [this, page](const QUrl &url) { _send(ChartHostMessage::browse(page, url)); };
    events.leave = [this, page](bool forward) { _leave(page, forward); };
    auto view = std::make_unique<ChartWebView>(message.symbol, message.dark, std::move(events));
    view->setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    // X has no windows of zero width or height: 0 by 300 becomes 1 by 300.
    view->setGeometry(QRect(kUnseen, message.size.expandedTo(QSize(1, 1))));
    view->show();
    // Taken before the move below leaves `view` null.
    const WId window = view->winId();
    _pages.emplace(page, std::move(view));
    _send(ChartHostMessage::shown(page, window));
}

void ChartHostProgram::_focus(ChartWebView *view, bool forward)
{
    giveKeyboardTo(xcb_window_t(view->winId()));
    view->activateWindow();
    view->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void ChartHostProgram::_leave(int page, bool forward)
{
    // The callback holds a number, not a pointer, so a page closed meanwhile is simply not found.
    const auto found = _pages.find(page);
    if (found == _pages.end())
        return;
    // Back to the app's window that holds the page, which moves on to its next control.
    giveKeyboardTo(holderOf(xcb_window_t(found->second->winId())));
    _send(ChartHostMessage::leave(page, forward));
}

// Sees events of the whole application. Comparing with widget->window() makes a click on a child
// of the page count too; a page that already has the focus is left alone, and the click goes on to
// its widget.
bool ChartHostProgram::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *widget = qobject_cast<QWidget *>(watched)) {
            for (const auto &[page, view] : _pages) {
                if (view.get() == widget->window() && QGuiApplication::focusWindow() != view->windowHandle())
                    giveKeyboardTo(xcb_window_t(view->winId()));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChartHostProgram::_send(const ChartHostMessage &message)
{
    const QByteArray line = message.encode();
    // A write may take only part of the line: if 60 of 100 bytes go, the next write starts at
    // offset 60 with 40 left.
    qsizetype written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(_output, line.constData() + written, size_t(line.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) { // the app is gone
            QCoreApplication::quit();
            return;
        }
        written += count;
    }
}

} // namespace talvix
