#include "chart-host.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include "core/app-scoped.h"
#include "core/detach.h"
#include "screens/markets/chart-view.h"
#include "services/markets/chart.service.h"
#include "state/open-url.h"

#include <dlfcn.h>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// A host that does not end within this once asked to is ended by force.
constexpr auto kEndWithin = 5s;

// The host lies beside the App library, in the build tree as installed.
QString programPath()
{
    Dl_info library{};
    dladdr(reinterpret_cast<const void *>(&programPath), &library);
    return QFileInfo(QString::fromLocal8Bit(library.dli_fname)).absolutePath() +
           QStringLiteral("/" TALVIX_CHART_HOST);
}
} // namespace

ChartHost &ChartHost::instance()
{
    static AppScoped<ChartHost> host([] { return new ChartHost; });
    return host.get();
}

ChartHost::ChartHost()
{
    _grace.setSingleShot(true);
    _grace.setInterval(60s);
    connect(&_grace, &QTimer::timeout, this, &ChartHost::_stop);
    _kill.setSingleShot(true);
    _kill.setInterval(kEndWithin);
    connect(&_kill, &QTimer::timeout, this, [this] {
        if (_process)
            _process->kill();
    });
    // The host goes with the app, however the app ends its event loop.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (_process)
            _process->kill();
    });
}

ChartHost::~ChartHost()
{
    if (_process) {
        _process->disconnect(this);
        _process->kill();
        _process->waitForFinished(int(std::chrono::milliseconds(kEndWithin).count()));
    }
}

bool ChartHost::isUsable()
{
    static const bool usable = QFileInfo(programPath()).isExecutable();
    return usable && QGuiApplication::platformName() == QLatin1String("xcb");
}

qint64 ChartHost::processId() const
{
    return _process ? _process->processId() : 0;
}

int ChartHost::open(ChartView *view, const QString &symbol, bool dark, QSize size)
{
    _grace.stop();
    const int page = ++_lastPage;
    Page &opened = _pages[page];
    opened.view = view;
    opened.open = ChartHostMessage::open(page, symbol, dark, size);
    if (!_process)
        _start();
    else if (!_stopping) {
        opened.sent = true;
        _write(opened.open);
    } // else it goes to the next host, once this one has ended
    return page;
}

void ChartHost::send(const ChartHostMessage &message)
{
    const auto page = _pages.constFind(message.page);
    if (page != _pages.cend() && page->sent)
        _write(message);
}

void ChartHost::close(int page)
{
    const auto found = _pages.constFind(page);
    if (found == _pages.cend())
        return;
    if (found->sent)
        _write(ChartHostMessage::closed(page));
    _pages.erase(found);
    if (_pages.isEmpty() && _process && !_stopping)
        _grace.start();
}

void ChartHost::_start()
{
    _stopping = false;
    _reader = {};
    _process = new QProcess(this);
    _process->setProgram(programPath());
    _process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    _process->setProcessEnvironment(environment);
    connect(_process, &QProcess::readyReadStandardOutput, this, &ChartHost::_read);
    connect(_process, &QProcess::finished, this, &ChartHost::_ended);
    connect(_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            _ended();
    });
    // Marked first: a host that cannot start fails them from inside start(), rather than starting again.
    for (Page &page : _pages)
        page.sent = true;
    _process->start(QIODevice::ReadWrite);
    for (const Page &page : _pages)
        _write(page.open);
}

void ChartHost::_write(const ChartHostMessage &message)
{
    if (_process)
        _process->write(message.encode());
}

void ChartHost::_read()
{
    for (const ChartHostMessage &message : _reader.read(_process->readAllStandardOutput()))
        _handle(message);
    if (_reader.broken()) {
        qWarning().noquote() << "❌ Chart host: it sent something that is not a message; ending it";
        _process->kill();
    }
}

void ChartHost::_handle(const ChartHostMessage &message)
{
    using Kind = ChartHostMessage::Kind;
    const auto page = _pages.constFind(message.page);
    ChartView *view = page != _pages.cend() ? page->view.data() : nullptr;
    if (!view)
        return; // a page closed meanwhile
    switch (message.kind) {
    case Kind::shown:
        view->embed(message.window);
        break;
    case Kind::loaded:
        view->pageFinished(message.withChart);
        break;
    case Kind::failed:
        view->pageFailed();
        break;
    case Kind::leave:
        view->leaveChart(message.forward);
        break;
    case Kind::browse:
        // The host's word is checked again: only what a chart page may hand to the browser goes.
        if (ChartService::decide(ChartService::Request::link, message.url, true) ==
            ChartService::Action::openInBrowser)
            detach(openUrl(message.url.toString()));
        break;
    case Kind::open:
    case Kind::resize:
    case Kind::focus:
    case Kind::closed:
        break; // the app's own words
    }
}

void ChartHost::_ended()
{
    if (!_process)
        return;
    if (!_stopping)
        qWarning().noquote() << "❌ Chart host stopped:" << _process->errorString();
    _process->disconnect(this);
    _process->deleteLater();
    _process = nullptr;
    _kill.stop();
    // The pages it showed fail; those opened while it was ending go to a new one.
    QList<QPointer<ChartView>> failed;
    for (auto page = _pages.begin(); page != _pages.end();) {
        if (page->sent) {
            failed.append(page->view);
            page = _pages.erase(page);
        } else {
            ++page;
        }
    }
    if (!_pages.isEmpty())
        _start();
    for (const QPointer<ChartView> &view : failed) {
        if (view)
            view->pageFailed();
    }
}

void ChartHost::_stop()
{
    if (!_process || !_pages.isEmpty())
        return;
    _stopping = true;
    _process->closeWriteChannel(); // the host quits once its input ends
    _kill.start();
}

} // namespace talvix
