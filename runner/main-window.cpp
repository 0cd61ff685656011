#include "main-window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>

#include "core/detach.h"
#include "platform/platform.h"
#include "platform/screen-info.h"

namespace talvix {

namespace {
using namespace std::chrono_literals;

// The least time between the end of one paint of the window and the next. Updates asked for one after
// another (blocks made and laid out, records arriving, an entrance's frames) were painted back to back, and a
// key pressed meanwhile waited behind all of them; gathered, they make one paint, and input comes between.
// Under a frame: an entrance still plays at close to 60 frames a second.
constexpr auto kRestAfterPaint = 12ms;

// Zero until the platform knows the window's decorations (on X11, once it has been shown).
QMargins knownFrameMargins(const QWidget &window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}
} // namespace

QRect centredWindowGeometry(const ScreenInfo &screens, QSize size, QMargins frameMargins)
{
    return screens.centredFrame(size.grownBy(frameMargins)).marginsRemoved(frameMargins);
}

MainWindow::MainWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    auto *quit = new QShortcut(QKeySequence::Quit, this);
    quit->setContext(Qt::ApplicationShortcut);
    connect(quit, &QShortcut::activated, this, &QWidget::close);
    _paintDue.setSingleShot(true);
    connect(&_paintDue, &QTimer::timeout, this, [this] {
        QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    });
}

bool MainWindow::event(QEvent *event)
{
    if (event->type() != QEvent::UpdateRequest)
        return QWidget::event(event);
    const auto rested =
        std::chrono::milliseconds(_sincePaint.isValid() ? _sincePaint.elapsed() : kRestAfterPaint.count());
    if (rested < kRestAfterPaint) {
        // Qt asks for no other paint until this one is taken: it is asked for again once the rest is over.
        if (!_paintDue.isActive())
            _paintDue.start(kRestAfterPaint - rested);
        return true;
    }
    const bool handled = QWidget::event(event);
    _sincePaint.start();
    return handled;
}

void MainWindow::setRootView(QWidget *root)
{
    if (_root)
        _root->deleteLater();
    _root = root;
    root->setParent(this);
    root->setGeometry(rect());
    root->show();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!_preventClose) {
        event->accept();
        return;
    }
    event->ignore();
    emit closeRequested();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_root)
        _root->setGeometry(rect());
}

MainWindowManager::MainWindowManager(MainWindow *window) : _window(window)
{
    connect(window, &MainWindow::closeRequested, this, &WindowManager::closeRequested);
}

QCoro::Task<> MainWindowManager::ensureInitialized()
{
    co_return;
}

QCoro::Task<> MainWindowManager::waitUntilReadyToShow(WindowOptions options,
                                                      std::function<QCoro::Task<>()> ready)
{
    if (_window) {
        _window->setWindowState(Qt::WindowNoState);
        if (options.size.isValid())
            _window->resize(options.size);
        if (options.center)
            _window->setGeometry(
                centredWindowGeometry(Platform::screenInfo(), _window->size(), knownFrameMargins(*_window)));
        if (options.minimumSize.isValid())
            _window->setMinimumSize(options.minimumSize);
        // The background option is not applied: the root view paints the theme's background itself.
        if (!options.title.isNull())
            _window->setWindowTitle(options.title);
    }
    if (ready)
        detach(ready());
    co_return;
}

QCoro::Task<> MainWindowManager::setPreventClose(bool prevent)
{
    if (_window)
        _window->setPreventClose(prevent);
    co_return;
}

QCoro::Task<bool> MainWindowManager::isPreventClose()
{
    co_return _window && _window->preventClose();
}

QCoro::Task<bool> MainWindowManager::isMinimized()
{
    co_return _window && _window->isMinimized();
}

QCoro::Task<> MainWindowManager::restore()
{
    if (_window)
        _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    co_return;
}

QCoro::Task<> MainWindowManager::show()
{
    if (_window) {
        _window->show();
        _window->raise();
        _window->activateWindow();
    }
    co_return;
}

QCoro::Task<> MainWindowManager::focus()
{
    if (_window)
        _window->activateWindow();
    co_return;
}

void MainWindowManager::setRootView(QWidget *root)
{
    if (_window)
        _window->setRootView(root);
}

} // namespace talvix
