#include "chart-view.h"

#include <QDebug>
#include <QFileInfo>
#include <QFocusEvent>
#include <QPluginLoader>
#include <QVBoxLayout>
#include <QWindow>

#include "screens/markets/chart-host.h"

#include <dlfcn.h>
#include <unistd.h>

namespace talvix {

namespace {
// The module lies in a folder beside the App library, in the build tree as installed.
QString modulePath()
{
    Dl_info library{};
    dladdr(reinterpret_cast<const void *>(&modulePath), &library);
    return QFileInfo(QString::fromLocal8Bit(library.dli_fname)).absolutePath() +
           QStringLiteral("/" TALVIX_CHART_MODULE);
}

ChartPageMaker *maker()
{
    static ChartPageMaker *loaded = [] {
        QPluginLoader loader(modulePath());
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

void ChartView::_start()
{
    _finished = false;
    _failed = false;
    if (_hosted) {
        _page = ChartHost::instance().open(this, _symbol, _dark, size());
    } else if (ChartPageMaker *module = maker()) {
        _content = module->make(this, _symbol, _dark);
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
    delete _content;
    if (_page != 0)
        ChartHost::instance().close(_page);
    _page = 0;
}

void ChartView::retry()
{
    if (!_failed)
        return;
    _release();
    _start();
}

void ChartView::pageFinished(bool withChart)
{
    _finished = true;
    if (withChart) {
        // An embedded window lies above every widget of the page: it shows only once it has something.
        if (_content && _hosted) {
            _content->show();
            setFocusPolicy(Qt::StrongFocus);
        }
        emit chartLoaded();
    }
}

void ChartView::pageFailed()
{
    if (_failed)
        return;
    _failed = true;
    if (_hosted)
        _page = 0; // the host has forgotten it already
    if (_content)
        _content->hide();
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
    _content->hide(); // until the chart has loaded
    layout()->addWidget(_content);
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
