/*
 * Runs ChartService::decide over a table of navigations and compares the action it picks. The data
 * rows give the kind of request, the address and whether the page's document has already loaded;
 * the test turns them back into the service's types and makes one call per row. No page or browser
 * is opened.
 */
#include <QTest>
#include <QUrl>

#include "fixtures/test-run.h"
#include "services/markets/chart.service.h"

namespace talvix {

// Where a chart page may go: its own document and the provider's frames; links open in the browser.
class ChartServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void navigation_data()
    {
        using R = ChartService::Request;
        using A = ChartService::Action;
        // Both enums travel as int, so neither needs registering as a metatype; navigation() casts
        // the request back.
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("action");
        QTest::newRow("the document")
            << int(R::page) << "data:text/html;charset=UTF-8,x" << false << int(A::load);
        // A data address is taken once: with loaded already true the page may not move to another
        // document.
        QTest::newRow("the document again") << int(R::page) << "data:text/html,x" << true << int(A::refuse);
        QTest::newRow("page elsewhere") << int(R::page) << "https://example.com/" << false << int(A::refuse);
        QTest::newRow("provider frame")
            << int(R::frame) << "https://s.tradingview.com/widgetembed/" << true << int(A::load);
        QTest::newRow("provider's widget host")
            << int(R::frame) << "https://www.tradingview-widget.com/embed-widget/" << true << int(A::load);
        // The name begins with the provider's domain but belongs to evil.example, so the host has
        // to be matched from its end.
        QTest::newRow("lookalike host")
            << int(R::frame) << "https://tradingview.com.evil.example/" << true << int(A::refuse);
        QTest::newRow("plain http frame")
            << int(R::frame) << "http://s.tradingview.com/" << true << int(A::refuse);
        QTest::newRow("local file frame") << int(R::frame) << "file:///etc/passwd" << true << int(A::refuse);
        QTest::newRow("blank frame") << int(R::frame) << "about:blank" << true << int(A::load);
        QTest::newRow("https link") << int(R::link) << "https://www.tradingview.com/" << true
                                    << int(A::openInBrowser);
        // A link goes to the browser over https; plain http is refused, not upgraded.
        QTest::newRow("http link") << int(R::link) << "http://example.com/" << true << int(A::refuse);
        QTest::newRow("script link") << int(R::link) << "javascript:alert(1)" << true << int(A::refuse);
        QTest::newRow("new window, https")
            << int(R::newWindow) << "https://example.com/x" << true << int(A::openInBrowser);
        QTest::newRow("new window, file") << int(R::newWindow) << "file:///tmp/x" << true << int(A::refuse);
    }

    void navigation()
    {
        QFETCH(int, request);
        QFETCH(QString, url);
        QFETCH(bool, loaded);
        QTEST(int(ChartService::decide(ChartService::Request(request), QUrl(url), loaded)), "action");
    }
};

} // namespace talvix

TALVIX_TEST(talvix::ChartServiceTest);
#include "chart-service-test.moc"
