#pragma once

#include <QString>
#include <QUrl>

namespace talvix {

// The price chart page: an HTML document that loads the chart provider's advanced-chart embed for one
// symbol, and what that page may do once it runs in a web view.
class ChartService
{
public:
    // The document for a symbol in the provider's notation ("BTCUSDT"), in the dark or the light look.
    static QString embedHtml(const QString &symbol, bool dark);
    // The provider's site: the page's base address.
    static QUrl siteAddress();
    // A symbol as the chart may take it: upper case, only A-Z and 0-9 kept.
    static QString symbolLetters(const QString &symbol);
    // The page's background: "#0D1117" dark, "#F3F5F9" light.
    static QString background(bool dark);

    // What asks the web view to go somewhere.
    enum class Request
    {
        page,      // the whole page, other than by a click on a link
        link,      // a click on a link that would replace the page
        frame,     // a frame inside the page
        newWindow, // a link or a script that would open a window
    };
    enum class Action
    {
        load,
        openInBrowser,
        refuse,
    };
    // The page stays the one document it was given, frames come only from the provider over https, and
    // links leave for the system browser when they are https; everything else is refused.
    static Action decide(Request request, const QUrl &url, bool documentLoaded);
    // Whether a frame comes from the chart provider.
    static bool isProviderFrame(const QUrl &url);
};

} // namespace talvix
