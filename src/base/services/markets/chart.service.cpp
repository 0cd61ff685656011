/*
 * Writes the HTML page that embeds TradingView's advanced chart for one symbol, and judges each
 * place that page asks to go. embedHtml puts the symbol into the widget's JSON settings and into
 * the title, escaped differently for each. decide then admits the document itself, frames from the
 * provider's domains and nothing else, and sends https links to the system browser. Nothing is
 * remembered between calls, so the caller has to tell decide whether the document has loaded.
 */
#include "chart.service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace talvix {

namespace {
const QString kSite = QStringLiteral("https://www.tradingview.com");
const QString kHomePage = QStringLiteral("https://www.tradingview.com/");
const QString kEmbedScript =
    QStringLiteral("https://s3.tradingview.com/external-embedding/embed-widget-advanced-chart.js");
// Subdomains count as well; isProviderFrame adds the dot that has to stand before these names.
const QStringList kProviderDomains{QStringLiteral("tradingview.com"),
                                   QStringLiteral("tradingview-widget.com")};

// A JSON string that also cannot end the script element it sits in.
QString jsonString(const QString &text)
{
    // QJsonDocument writes only arrays and objects, so the text goes in as an array of one and the
    // brackets are cut off again: ["BTCUSDT"] becomes "BTCUSDT" with its quotes kept.
    QString json = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
    json = json.mid(1, json.size() - 2);
    // These escapes come after the JSON is written; put in earlier, their backslashes would be
    // escaped themselves and the chart would get the codes as plain text.
    json.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    json.replace(QLatin1Char('>'), QStringLiteral("\\u003e"));
    json.replace(QLatin1Char('&'), QStringLiteral("\\u0026"));
    return json;
}
} // namespace

QUrl ChartService::siteAddress()
{
    return QUrl(kSite);
}

// "btc/usdt" gives "BTCUSDT". Letters outside A-Z are dropped, not converted, so the result can be
// empty.
QString ChartService::symbolLetters(const QString &symbol)
{
    QString letters;
    for (const QChar c : symbol.toUpper()) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            letters += c;
    }
    return letters;
}

QString ChartService::background(bool dark)
{
    return dark ? QStringLiteral("#0D1117") : QStringLiteral("#F3F5F9");
}

QString ChartService::embedHtml(const QString &symbol, bool dark)
{
    // Filled in before the page is, because its %1 to %3 are numbered apart from the page's own.
    // Both fillings replace all their places in one call, so a "%2" inside a symbol stays text.
    const QString config =
        QStringLiteral("{\n"
                       "  \"autosize\": true,\n"
                       "  \"symbol\": %1,\n"
                       "  \"interval\": \"D\",\n"
                       "  \"timezone\": \"Etc/UTC\",\n"
                       "  \"theme\": \"%2\",\n"
                       "  \"style\": \"1\",\n"
                       "  \"locale\": \"en\",\n"
                       "  \"allow_symbol_change\": true,\n"
                       "  \"calendar\": false,\n"
                       "  \"support_host\": %3\n"
                       "}")
            .arg(jsonString(symbol), dark ? QStringLiteral("dark") : QStringLiteral("light"),
                 jsonString(kSite));
    // The settings stand as the text of the script element that loads the embed, which is where
    // the provider's script reads them. The title takes HTML escaping instead, since it is markup
    // and not JSON. The percent signs of the styles stay as they are because no digit follows
    // them.
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html>\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<title>%1 — Talvix</title>\n"
               "<style>html, body { height: 100%; margin: 0; background: %2; }</style>\n"
               "</head>\n"
               "<body>\n"
               "<!-- TradingView Widget BEGIN -->\n"
               "<div class=\"tradingview-widget-container\" style=\"height:100%;width:100%\">\n"
               "<div class=\"tradingview-widget-container__widget\" "
               "style=\"height:calc(100% - 32px);width:100%\"></div>\n"
               "<div class=\"tradingview-widget-copyright\"><a href=\"%3\" rel=\"noopener nofollow\" "
               "target=\"_blank\"><span class=\"blue-text\">Track all markets on TradingView</span></a>"
               "</div>\n"
               "<script type=\"text/javascript\" src=\"%4\" async>\n"
               "%5\n"
               "</script>\n"
               "</div>\n"
               "<!-- TradingView Widget END -->\n"
               "</body>\n"
               "</html>\n")
        .arg(symbol.toHtmlEscaped(), background(dark), kHomePage, kEmbedScript, config);
}

// The dot keeps the match to whole name parts: "s.tradingview.com" passes, "mytradingview.com"
// does not.
bool ChartService::isProviderFrame(const QUrl &url)
{
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    for (const QString &domain : kProviderDomains) {
        if (host == domain || host.endsWith(QLatin1Char('.') + domain))
            return true;
    }
    return false;
}

ChartService::Action ChartService::decide(Request request, const QUrl &url, bool documentLoaded)
{
    switch (request) {
    // Once the document has loaded, any further change of the whole page is refused, even to
    // another data address.
    case Request::page:
        // The document itself, given as text, arrives as one data address before it has loaded.
        return !documentLoaded && url.scheme() == QLatin1String("data") ? Action::load : Action::refuse;
    case Request::frame:
        // The two about: addresses are a frame's built-in empty and inline documents; they have no
        // host and would fail the provider test.
        return isProviderFrame(url) || url.toString() == QLatin1String("about:blank") ||
                       url.toString() == QLatin1String("about:srcdoc")
                   ? Action::load
                   : Action::refuse;
    case Request::link:
    case Request::newWindow:
        break;
    }
    // Links and new windows share this answer and never load in the view. Other schemes, http
    // among them, and an https address without a host are refused.
    return url.scheme() == QLatin1String("https") && !url.host().isEmpty() ? Action::openInBrowser
                                                                           : Action::refuse;
}

} // namespace talvix
