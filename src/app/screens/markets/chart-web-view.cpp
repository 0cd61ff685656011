/*
 * Runs one chart document in a Qt WebEngine view and paints the cover shown over it. ChartWebView
 * installs a ChartPage on the shared profile and gives it the HTML. From then on, navigations and
 * new-window requests pass through ChartService::decide, which has them loaded, sent to the
 * browser or dropped. Two flags in the page carry the state: one notes that a provider frame was
 * let in, the other that loading ended, and together they decide when chartLoaded is emitted.
 */
#include "chart-web-view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include "core/detach.h"
#include "services/markets/chart.service.h"
#include "state/open-url.h"
#include "widgets/accessible-role.h"
#include "widgets/progress-ring.h"

#include <unistd.h>

namespace talvix {

namespace {
// One profile for every chart: off the record (nothing on disk), with downloads refused.
QWebEngineProfile *chartProfile()
{
    // Made on the first call and owned by the application object, which must exist by then. Pages
    // have to be deleted before their profile, so none may outlive the application object.
    static QWebEngineProfile *profile = [] {
        auto *made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(made, &QWebEngineProfile::downloadRequested, made,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
        // Settings on the profile are the defaults of every page made with it, so ChartPage sets
        // none itself.
        QWebEngineSettings *settings = made->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true); // the chart is a script
        for (const auto attribute :
             {QWebEngineSettings::JavascriptCanOpenWindows, QWebEngineSettings::JavascriptCanAccessClipboard,
              QWebEngineSettings::JavascriptCanPaste, QWebEngineSettings::LocalContentCanAccessFileUrls,
              QWebEngineSettings::LocalContentCanAccessRemoteUrls, QWebEngineSettings::PluginsEnabled,
              QWebEngineSettings::PdfViewerEnabled, QWebEngineSettings::AllowRunningInsecureContent,
              QWebEngineSettings::AllowGeolocationOnInsecureOrigins, QWebEngineSettings::ScreenCaptureEnabled,
              QWebEngineSettings::FullScreenSupportEnabled, QWebEngineSettings::AutoLoadIconsForPage,
              QWebEngineSettings::DnsPrefetchEnabled, QWebEngineSettings::NavigateOnDropEnabled,
              QWebEngineSettings::AllowWindowActivationFromJavaScript,
              QWebEngineSettings::FocusOnNavigationEnabled})
            settings->setAttribute(attribute, false);
        // Keeps WebRTC from telling the page the addresses of local network interfaces.
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        return made;
    }();
    return profile;
}

void openOutside(const QUrl &url)
{
    detach(openUrl(url.toString()));
}

// The page: goes only where ChartService::decide lets it, shows no dialogs of its own.
class ChartPage : public QWebEnginePage
{
public:
    bool documentLoaded() const { return _documentLoaded; }

    // The page is a child of the view, so the `view` captured below lives as long as the page's
    // connections.
    ChartPage(ChartWebView *view) : QWebEnginePage(chartProfile(), view)
    {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
        // The request counts as coming from a loaded document, hence the fixed `true`. No branch
        // gives the request a page to open in, so no window appears in the app whatever decide
        // answers.
        connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest &request) {
            if (ChartService::decide(ChartService::Request::newWindow, request.requestedUrl(), true) ==
                ChartService::Action::openInBrowser)
                openOutside(request.requestedUrl());
        });
        connect(this, &QWebEnginePage::loadFinished, this, [this, view](bool ok) {
            // Set for a failed load too, so hasFinished() means that loading ended, not that it
            // worked. It also changes what later navigations pass to decide.
            _documentLoaded = true;
            if (ok && _chartFrame)
                emit view->chartLoaded();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        using Request = ChartService::Request;
        // The frame test comes first: a link clicked inside a subframe is judged as a frame, not
        // as a link.
        const Request request = !isMainFrame                        ? Request::frame
                                : type == NavigationTypeLinkClicked ? Request::link
                                                                    : Request::page;
        switch (ChartService::decide(request, url, _documentLoaded)) {
        case ChartService::Action::load:
            // Stays set once a provider address has been let through, so a later frame from
            // elsewhere does not clear it. loadFinished reads it afterwards.
            _chartFrame = _chartFrame || ChartService::isProviderFrame(url);
            return true;
        case ChartService::Action::openInBrowser:
            openOutside(url);
            return false;
        case ChartService::Action::refuse:
            break;
        }
        return false;
    }

    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        // An empty list tells the engine that no file was chosen.
        return {};
    }
    // The base class would open dialogs for these three. Here an alert returns at once, and
    // confirm and prompt answer as if cancelled.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {}

private:
    bool _documentLoaded = false;
    bool _chartFrame = false;
};
} // namespace

ChartWebView::ChartWebView(const QString &html, QWidget *parent) : QWebEngineView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
    auto *page = new ChartPage(this);
    setPage(page);
    // The load is asynchronous, so a caller can still connect to chartLoaded after construction.
    // The second argument is the base address against which the document's relative addresses
    // resolve.
    page->setHtml(html, ChartService::siteAddress());
}

bool ChartWebView::hasFinished() const
{
    // The cast holds only while the page set in the constructor stays; calling setPage() with
    // another type would break it.
    return static_cast<const ChartPage *>(page())->documentLoaded();
}

bool ChartWebView::isAvailable()
{
    return geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
}

ChartCover::ChartCover(int spinnerSize, QWidget *parent)
    : QWidget(parent), _spinner(new ProgressRing(spinnerSize, spinnerSize > 24 ? 3 : 2.5, this))
{
    _spinner->setObjectName(QStringLiteral("chartSpinner"));
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(QStringLiteral("Loading chart"));
}

void ChartCover::setDark(bool dark)
{
    _dark = dark;
    update();
}

void ChartCover::resizeEvent(QResizeEvent *)
{
    // No layout holds the spinner, so it is centred again at each resize. In a cover 300 wide, a
    // spinner 22 wide goes to 149 - 11 = 138.
    _spinner->move(rect().center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
}

void ChartCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(ChartService::background(_dark)));
}

} // namespace talvix
