/*
 * Loads a chart document into a web engine view and answers what its page then asks for. The
 * view's constructor keeps the `leave` callback, gives the rest to a page object and starts the
 * load; from there the engine drives the code through the page's signals and overrides.
 * Navigations and new windows go to ChartService::decide, whose answer loads the address, hands it
 * to `browse` or drops it. Two flags on the page link these steps: whether the document has
 * finished loading, and whether a provider frame was let through.
 */
#include "chart-web-view.h"

#include <QCoreApplication>
#include <QDebug>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>

#include "services/markets/chart.service.h"

namespace talvix {

namespace {
// One profile for every chart: off the record (nothing on disk), with downloads refused.
QWebEngineProfile *chartProfile()
{
    // Made at the first call, so the application object must exist by then. It owns the profile,
    // which has to outlive each page made on it.
    static QWebEngineProfile *profile = [] {
        auto *made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(made, &QWebEngineProfile::downloadRequested, made,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
        // Pages take these settings as their defaults, so one place covers them all.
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
        // These two restrict the page when they are on, so they stay out of the loop above that
        // switches attributes off.
        settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
        return made;
    }();
    return profile;
}

// The page: goes only where ChartService::decide lets it, shows no dialogs of its own.
class ChartPage : public QWebEnginePage
{
public:
    ChartPage(const ChartPageEvents &events, QWebEngineView *view)
        : QWebEnginePage(chartProfile(), view), _events(events)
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
        // A request that is not given a page to open in opens nothing, so every answer but
        // openInBrowser simply drops it.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
            if (ChartService::decide(ChartService::Request::newWindow, request.requestedUrl(), true) ==
                ChartService::Action::openInBrowser)
                _events.browse(request.requestedUrl());
        });
        // The flag is set after a failed load too. A load that succeeds without a provider frame
        // let through still reports false: `ok` true and `_chartFrame` false give finished(false).
        connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            _documentLoaded = true;
            _events.finished(ok && _chartFrame);
        });
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [this](RenderProcessTerminationStatus status, int) {
                    if (status != NormalTerminationStatus)
                        _events.failed();
                });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        using Request = ChartService::Request;
        // The frame test comes first: a link clicked inside a frame is judged as `frame`, and only
        // one clicked in the main document as `link`.
        const Request request = !isMainFrame                        ? Request::frame
                                : type == NavigationTypeLinkClicked ? Request::link
                                                                    : Request::page;
        switch (ChartService::decide(request, url, _documentLoaded)) {
        case ChartService::Action::load:
            // Once true it stays true, so a later frame with another address does not undo it. It
            // records that the frame was allowed, not that its content arrived.
            _chartFrame = _chartFrame || ChartService::isProviderFrame(url);
            return true;
        case ChartService::Action::openInBrowser:
            _events.browse(url);
            return false;
        case ChartService::Action::refuse:
            break;
        }
        return false;
    }

    // An empty list tells the page that no file was chosen.
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        return {};
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override
    {
        return false;
    }
    // The empty body keeps the page's console output out of the application's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override
    {}

private:
    ChartPageEvents _events;
    bool _documentLoaded = false;
    bool _chartFrame = false;
};
} // namespace

// `_leave` is moved out before the body runs, so the copy of the events that the page keeps has an
// empty `leave`. The page belongs to the view and goes with it. The background is set before the
// load starts, so the look's colour is there while the document is still on its way.
ChartWebView::ChartWebView(const QString &symbol, bool dark, ChartPageEvents events, QWidget *parent)
    : QWebEngineView(parent), _leave(std::move(events.leave))
{
    setContextMenuPolicy(Qt::NoContextMenu);
    auto *page = new ChartPage(events, this);
    page->setBackgroundColor(QColor(ChartService::background(dark)));
    setPage(page);
    page->setHtml(ChartService::embedHtml(symbol, dark), ChartService::siteAddress());
}

// Returning true tells Qt that the focus move was dealt with, so it does not look for another
// widget itself.
bool ChartWebView::focusNextPrevChild(bool next)
{
    if (!_leave)
        return QWebEngineView::focusNextPrevChild(next);
    _leave(next);
    return true;
}

} // namespace talvix
