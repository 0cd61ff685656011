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

// Where the pages run in this process and a window made anew is placed anew.
bool pagesRunHereOnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Run while the application object is made, once its platform is known and before Qt makes the context its
// windows share, only when asked to: the web engine needs that context and cannot ask for it once the
// application exists. Elsewhere it would load the graphics stack for nothing (under X11 the pages run in the
// chart host).
void shareContextsWithTheEngine()
{
    if (pagesRunHereOnWayland())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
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

Q_COREAPP_STARTUP_FUNCTION(shareContextsWithTheEngine)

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
}

bool ChartView::isAvailable()
{
    return geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
}

void ChartView::prepareWindow(QWidget *window)
{
    if (!pagesRunHereOnWayland())
        return;
    QLibrary module(modulePath(TALVIX_GPU_WINDOW_MODULE));
    const auto compose = reinterpret_cast<void (*)(QWidget *)>(module.resolve("talvixComposeOnGpu"));
    if (compose)
        compose(window);
    else
        qWarning().noquote() << "❌ The window cannot take a chart page without being made anew:"
                             << module.errorString();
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
    } else if (ChartPageMaker *module = maker()) {
        _content = module->make(this, _symbol, _dark);
        // Under the cover until its chart shows: no Tab stop, where a screen reader would find nothing named.
        _content->setEnabled(false);
        layout()->addWidget(_content);
    }
}

void ChartView::_release()
{
    if (_window) {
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
    _window = QWindow::fromWinId(WId(window));
    if (!_window)
        return;
    _content = QWidget::createWindowContainer(_window, this);
    // The page takes the keyboard itself: activating the host's window from here would leave this window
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

void ChartView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // Only what moves the keyboard here hands it on: focus coming back with the window is the app's again.
    const Qt::FocusReason reason = event->reason();
    if (_page != 0 && _window && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
        ChartHost::instance().send(ChartHostMessage::focus(_page, reason == Qt::TabFocusReason));
}

} // namespace talvix
