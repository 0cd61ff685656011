#include "chart-view.h"

#include <QDebug>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <QPluginLoader>
#include <QVBoxLayout>
#include <QWindow>

#include "screens/markets/chart-host.h"
#include "widgets/navigator.h"

#include <dlfcn.h>
#include <unistd.h>

namespace talvix {

namespace {
std::chrono::milliseconds loadDeadline = std::chrono::seconds(30);

// The modules lie beside the App library, in the build tree as installed.
QString modulePath(const char *module)
{
    Dl_info library{};
    dladdr(reinterpret_cast<const void *>(&modulePath), &library);
    return QFileInfo(QString::fromLocal8Bit(library.dli_fname)).absolutePath() + QLatin1Char('/') +
           QLatin1String(module);
}

// Where the pages run in this process and Qt would make the window anew, a new surface that the compositor
// places anew, to add a web view to it: there each page's view comes in a window of its own.
bool pagesRunHereOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

ChartPageMaker *maker()
{
    static ChartPageMaker *loaded = [] {
        QPluginLoader loader(modulePath(TALVIX_CHART_MODULE));
        // The engine never leaves the process: unloading it at exit would pull it from under its threads.
        loader.setLoadHints(QLibrary::PreventUnloadHint);
        auto *made = qobject_cast<ChartPageMaker *>(loader.instance());
        if (!made)
            qWarning().noquote() << "❌ Chart pages are not available:" << loader.errorString();
        return made;
    }();
    return loaded;
}
} // namespace

ChartView::ChartView(QString symbol, bool dark, QWidget *parent)
    : QWidget(parent), _symbol(std::move(symbol)), _dark(dark), _hosted(ChartHost::isUsable())
{
    setAccessibleName(QStringLiteral("Chart of ") + _symbol);
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this, [this] {
        _timedOut = true;
        pageFailed();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _start();
}

ChartView::~ChartView()
{
    _release();
    delete _leaving; // before this view's children take its window from it
}

bool ChartView::isAvailable()
{
    return geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
}

void ChartView::setLoadDeadline(std::chrono::milliseconds deadline)
{
    loadDeadline = deadline;
}

void ChartView::_start()
{
    _finished = false;
    _withChart = false;
    _failed = false;
    _timedOut = false;
    _deadline.start(loadDeadline);
    if (_hosted) {
        _page = ChartHost::instance().open(this, _symbol, _dark, size());
    } else if (ChartPageMaker *module = maker(); module && pagesRunHereOnWayland()) {
        // Qt keeps the App's window painted without the GPU: the page's window lies in it as a surface of
        // its own, which the compositor does not place.
        _ownWindow = module->make(this, _symbol, _dark, true);
        _ownWindow->windowHandle()->installEventFilter(this);
        _embed(_ownWindow->windowHandle());
        _content->installEventFilter(this);
    } else if (module) {
        _content = module->make(this, _symbol, _dark, false);
        // Under the cover until its chart shows: no Tab stop, where a screen reader would find nothing named.
        _content->setEnabled(false);
        layout()->addWidget(_content);
    }
}

void ChartView::_release()
{
    if (_ownWindow) {
        // Later, as a web view below: the container would take the window with it, so it goes with the
        // window.
        _content->hide();
        connect(_ownWindow, &QObject::destroyed, _content, &QObject::deleteLater);
        _ownWindow->deleteLater();
        _leaving = _ownWindow;
        _ownWindow = nullptr;
        _window = nullptr;
        _content = nullptr;
    } else if (_window) {
        // Handed back to the host before this window goes, which would take the host's window with it.
        _window->hide();
        _window->setParent(nullptr);
        delete _window;
    }
    if (_content) { // later: a web view of this process may be telling of its end right now
        _content->hide();
        _content->deleteLater();
    }
    if (_page != 0)
        ChartHost::instance().close(_page);
    _page = 0;
}

void ChartView::retry()
{
    if (_failed)
        _start();
}

void ChartView::pageFinished(bool withChart)
{
    _finished = true;
    if (withChart) {
        _withChart = true;
        _deadline.stop();
        _showChart();
        emit chartLoaded();
    }
}

void ChartView::_showChart()
{
    if (!_content)
        return;
    const bool ready = _withChart && !_failed;
    if (!_window) { // a web view of this process, under the cover until now
        _content->setEnabled(ready);
        return;
    }
    // The host's window lies above every widget of the window: it shows only once it has a chart, and
    // never through a dialog over the page.
    bool covered = false;
    for (QWidget *at = this; Route *route = Navigator::routeOf(at); at = route->parentWidget()) {
        const Navigator *navigator = Navigator::of(route);
        covered = covered || (navigator && navigator->top() != route);
    }
    const bool shown = ready && !covered;
    _content->setVisible(shown);
    setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
}

void ChartView::pageFailed()
{
    if (_failed)
        return;
    _failed = true;
    _deadline.stop();
    _release();
    setFocusPolicy(Qt::NoFocus);
    emit failed();
}

void ChartView::embed(quint64 window)
{
    if (_window || _failed)
        return;
    if (QWindow *hosted = QWindow::fromWinId(WId(window)))
        _embed(hosted);
}

void ChartView::_embed(QWindow *window)
{
    _window = window;
    _content = QWidget::createWindowContainer(_window, this);
    // The page takes the keyboard itself: activating the embedded window from here would leave this window
    // without a control in focus.
    _content->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(_content);
    for (QWidget *at = this; Route *route = Navigator::routeOf(at); at = route->parentWidget()) {
        if (Navigator *navigator = Navigator::of(route))
            connect(navigator, &Navigator::changed, this, &ChartView::_showChart, Qt::UniqueConnection);
    }
    _showChart();
}

void ChartView::leaveChart(bool forward)
{
    if (QWindow *shown = window()->windowHandle())
        shown->requestActivate();
    setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(forward);
}

void ChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_page != 0)
        ChartHost::instance().send(ChartHostMessage::resize(_page, size()));
}

// The control of the module's window that has the keyboard: a Wayland compositor gives it only to the App's
// window, never to a surface inside it, so this page hands it on.
QWidget *ChartView::_keyboardTarget() const
{
    if (!_ownWindow || !_content || !_content->isVisible())
        return nullptr;
    QWidget *target = _ownWindow->focusWidget();
    while (target && target->focusProxy())
        target = target->focusProxy();
    return target;
}

bool ChartView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        // Tab too: the page moves through its controls and hands the keyboard back past the last
        // (leaveChart).
        if (QWidget *target = _keyboardTarget()) {
            QCoreApplication::sendEvent(target, event);
            return event->type() != QEvent::ShortcutOverride || event->isAccepted();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ChartView::eventFilter(QObject *watched, QEvent *event)
{
    if (!_ownWindow)
        return QWidget::eventFilter(watched, event);
    // A click into the page's window gives it the keyboard, through this page: once Qt has given the focus to
    // the web view the click reached, which would leave this window's keys with nobody to hand them on.
    if (watched == _ownWindow->windowHandle() && event->type() == QEvent::MouseButtonPress) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (focusPolicy() != Qt::NoFocus)
                    setFocus(Qt::MouseFocusReason);
            },
            Qt::QueuedConnection);
    }
    // The container sizes the window, but its widget hears of it only while both are shown from the start.
    if (watched == _content && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        _ownWindow->resize(_content->size());
    return QWidget::eventFilter(watched, event);
}

void ChartView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (QWidget *target = _keyboardTarget()) {
        QFocusEvent in(QEvent::FocusIn, event->reason());
        QCoreApplication::sendEvent(target, &in);
        return;
    }
    // Only what moves the keyboard here hands it on: focus coming back with the window is the app's again.
    const Qt::FocusReason reason = event->reason();
    if (_page != 0 && _window && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        ChartHost::instance().send(ChartHostMessage::focus(_page, reason == Qt::TabFocusReason));
}

void ChartView::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    if (QWidget *target = _keyboardTarget()) {
        QFocusEvent out(QEvent::FocusOut, event->reason());
        QCoreApplication::sendEvent(target, &out);
    }
}

} // namespace talvix
