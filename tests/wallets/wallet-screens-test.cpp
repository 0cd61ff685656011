#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>

#include "core/detach.h"
#include "core/json-reader.h"
#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/shell/home-shell.h"
#include "screens/wallets/assets-table.h"
#include "screens/wallets/send-dialog-base.h"
#include "screens/wallets/transfer-dialog.h"
#include "screens/wallets/wallet-chart.h"
#include "screens/wallets/wallet-form-dialog.h"
#include "screens/wallets/wallet-transactions-screen.h"
#include "screens/wallets/wallets-screen.h"
#include "screens/wallets/withdraw-dialog.h"
#include "services/shared-texts.h"
#include "services/shell/source-mode.h"
#include "services/shell/theme-controller.h"
#include "services/wallets/known-send-addresses.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/app-toast.h"
#include "widgets/choice-menu.h"
#include "widgets/drop-down-button.h"
#include "widgets/form-banner.h"
#include "widgets/load-more-button.h"
#include "widgets/load-state-view.h"
#include "widgets/navigator.h"
#include "widgets/note-box.h"
#include "widgets/table-proxy.h"
#include "widgets/table-search-field.h"
#include "widgets/text-view.h"
#include "widgets/unknown-retry.h"

#include <memory>

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;

namespace {
// The base of the paths used here. Overrides take a pattern such as "/:id/sync", while recorded
// requests are looked up by the real path, such as "/w-2/balances".
const QString kWallets = QStringLiteral("/api/3005/web3/wallets");
// In mixed case on purpose: withdraw() checks that the address is sent as typed but remembered and
// recognised without regard to case.
const QString kEvmAddress = QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7");
// A "T" and 33 more characters, the shape that the TRC20 check asks for.
const QString kTronAddress = QStringLiteral("TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7");

} // namespace

class WalletScreensTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    // Opens the app on the wallets tab and waits until its first load is over, whether that went
    // well or not. Gives null when a step times out, so callers check the result before using it.
    // Overrides meant for the first load have to be set before this call.
    WalletsScreen *openWallets()
    {
        // The dashboard's cards load as they enter: the tests here count their own requests after.
        if (!openHome({1200, 900}) ||
            !testing::waitFor([this] { return isBuilt(_shell->tabScreen(Tab::dashboard)); }))
            return nullptr;
        _shell->select(Tab::wallets);
        auto *screen = qobject_cast<WalletsScreen *>(_shell->tabScreen(Tab::wallets));
        if (!screen || !testing::waitFor([screen] { return !screen->isLoading(); }))
            return nullptr;
        return screen;
    }

    // Opens a page of its own on the app's navigator.
    template <typename T> T *push(T *page)
    {
        // The push is not awaited, since the test goes on while the page is open. One pass of the
        // event loop handles the events already posted, so the page can be looked at on return.
        detach(navigator()->push(new PageRoute(page)));
        QCoreApplication::processEvents();
        return page;
    }

    // Whether the top route holds this view, on screen (views added to a shown one appear a moment later).
    bool shown(const QString &name) const
    {
        // A missing view and a hidden one both give false, so this can be polled while a dialog
        // still waits for its networks or assets.
        auto *view = top()->findChild<QWidget *>(name);
        return view && view->isVisible();
    }

    // The button must exist and be visible, as a click on a hidden one would prove nothing. A
    // failed check marks the test as failed but returns from this helper only; the calling test
    // runs on to its next line.
    void click(QWidget *root, const QString &name)
    {
        auto *button = root->findChild<QAbstractButton *>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isVisible(), qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Replaces the text by typing it key by key, so the field's input filter and its reactions to
    // typing run as they do for a user. Setting the text directly would pass a filter by: "0.50x"
    // typed into the amount field leaves "0.50".
    void type(QWidget *root, const QString &name, const QString &text)
    {
        auto *edit = root->findChild<QLineEdit *>(name);
        QVERIFY2(edit, qPrintable(name));
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Looks the card up by the id in its object name; null when the list holds no such wallet.
    QWidget *card(WalletsScreen *screen, const QString &walletId) const
    {
        return screen->findChild<QWidget *>(QStringLiteral("walletCard-") + walletId);
    }

    // A history of these values, one hour apart.
    static Reply history(const QList<double> &values, bool syncing = false)
    {
        // The times are in milliseconds, and 3600000 of them make an hour: the second point is at
        // 1700003600000. An empty list of values gives a reply without points, not a failure.
        QJsonArray points;
        for (qsizetype i = 0; i < values.size(); ++i)
            points.append(QJsonObject{{"t", 1700000000000 + i * 3600000}, {"usd", values.at(i)}});
        return Reply::json(QJsonObject{{"points", points}, {"syncing", syncing}});
    }

    // A chart of its own, shown, once its first load is over.
    std::unique_ptr<WalletChart> openChart(QList<Wallet> wallets = {})
    {
        // Waits for data or an error, not for the content state: a history that is still syncing
        // has data while its body goes on loading, and one with too few points ends up empty. Null
        // means that neither came in time. The caller owns the chart, so it goes away at the end
        // of the test.
        auto chart = std::make_unique<WalletChart>(wallets);
        chart->resize(800, 400);
        chart->show();
        auto *body = chart->findChild<LoadStateView *>(QStringLiteral("chartBody"));
        if (!testing::waitFor([&] { return chart->data() || body->state() == LoadStateView::State::error; }))
            return nullptr;
        return chart;
    }

    static LoadStateView *chartBody(WalletChart *chart)
    {
        return chart->findChild<LoadStateView *>(QStringLiteral("chartBody"));
    }

    WalletTransactionsScreen *openTransactions(const QString &walletId)
    {
        WalletsScreen *screen = openWallets();
        if (!screen)
            return nullptr;
        // The point lies near the card's corner, so the press lands on the card itself and not on
        // one of its buttons. The page is read from the top route straight after, without a wait,
        // and then given time to finish its first load.
        QTest::mouseClick(card(screen, walletId), Qt::LeftButton, {}, QPoint(30, 30));
        auto *page = qobject_cast<WalletTransactionsScreen *>(top());
        if (!page || !testing::waitFor([page] {
                return page->findChild<LoadStateView *>()->state() != LoadStateView::State::loading;
            }))
            return nullptr;
        return page;
    }

private slots:
    void initTestCase() { AppToast::lifetime = 60s; }

    void init()
    {
        _service.data().wallets = standin::WalletData();
        _service.data().wallets.seed();
        _platform.preferences->values.clear();
        SourceMode::set(false);
        await(ThemeController::setDark(true));
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The header and the body are judged apart: the header shows the latest value as soon as there
    // is one point, while the body may still be empty or loading.
    void chartBodies_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<bool>("syncing");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("value"); // the header's latest value; empty: the subtitle shows

        // One point is a value but not yet a line, so the header shows $5.00 above a body that
        // asks for patience.
        QTest::newRow("one point") << QList<double>{5} << false << int(LoadStateView::State::empty)
                                   << "Not enough history yet — check back soon."
                                   << "$5.00";
        QTest::newRow("no points") << QList<double>{} << false << int(LoadStateView::State::empty)
                                   << "No chart data yet.\nAdd a wallet and its history will appear here."
                                   << "";
        // The points are there, yet the body stays in its loading state for as long as the service
        // says that it is syncing.
        QTest::newRow("syncing with points")
            << QList<double>{1, 2} << true << int(LoadStateView::State::loading) << ""
            << "$2.00";
        QTest::newRow("line") << QList<double>{1, 2} << false << int(LoadStateView::State::content) << ""
                              << "$2.00";
    }

    void chartBodies()
    {
        QFETCH(QList<double>, values);
        QFETCH(bool, syncing);
        QFETCH(QString, value);
        _service.override("GET", kWallets + QStringLiteral("/history"), history(values, syncing));
        auto chart = openChart();
        QVERIFY(chart);
        QFETCH(int, state);
        QCOMPARE(int(chartBody(chart.get())->state()), state);
        QTEST(chartBody(chart.get())->message(), "message");
        // The subtitle takes the place of the missing value, so exactly one of the two is
        // expected. Visibility is asked relative to the chart, which leaves the state of the
        // window out of it.
        QCOMPARE(chart->findChild<QLabel *>(QStringLiteral("chartSubtitle"))->isVisibleTo(chart.get()),
                 value.isEmpty());
        if (!value.isEmpty())
            QCOMPARE(textOf(chart.get(), QStringLiteral("chartValue")), value);
    }

    void chartChange_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("pill");
        // A percentage of 0 cannot be worked out, so the change counts as 0 % while the amount
        // still shows the $50.00.
        QTest::newRow("rise from 0 counts 0 %") << QList<double>{0, 50} << "Up $50.00 (0.00%)";
        QTest::newRow("no change is up") << QList<double>{80, 80} << "Up $0.00 (0.00%)";
        // From 2000 to 1500 is a change of 500, or 25 % of the first value. The word "Down"
        // carries the sign, so neither number has one.
        QTest::newRow("a fall shows no minus") << QList<double>{2000, 1500} << "Down $500.00 (25.00%)";
        // The change is 12300, shortened to $12.3K; against the first value of 1000 it is 1230 %.
        // Only the amount is shortened.
        QTest::newRow("compact") << QList<double>{1000, 13300} << "Up $12.3K (1230.00%)";
    }

    void chartChange()
    {
        QFETCH(QList<double>, values);
        _service.override("GET", kWallets + QStringLiteral("/history"), history(values));
        auto chart = openChart();
        QVERIFY(chart);
        QTEST(chart->findChild<QWidget *>(QStringLiteral("chartChange"))->accessibleName(), "pill");
        // No range was chosen, so this also fixes the range a new chart starts with: one week.
        QCOMPARE(textOf(chart.get(), QStringLiteral("chartPeriod")), QStringLiteral("this week"));
    }

    // The current range sends nothing; of two quick changes only the newer one's answer shows, even when the
    // older one answers last.
    void chartRanges()
    {
        auto chart = openChart();
        QVERIFY(chart);
        _service.clearRequests();
        // One week is already chosen, so pressing it must not load again.
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-1w")), Qt::LeftButton);
        QVERIFY(_service.requests().isEmpty());
        _service.override(
            "GET", kWallets + QStringLiteral("/history"), [](const standin::RecordedRequest &request) {
                // The slow answer ends in 111 and the quick one in 333, so the last point tells
                // which of them the chart took.
                const bool slow = request.query.queryItemValue(QStringLiteral("type")) == QLatin1String("1m");
                Reply reply = history({1, slow ? 111.0 : 333.0});
                reply.delay = slow ? 400ms : 0ms;
                return reply;
            });
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-1m")), Qt::LeftButton);
        QCOMPARE(chartBody(chart.get())->state(), LoadStateView::State::loading);
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-3m")), Qt::LeftButton);
        // A change of range empties the data at once. Otherwise this wait would end on the points
        // of the first load, and the next line would compare those.
        QTRY_VERIFY(chart->data().has_value());
        QCOMPARE(chart->data()->points.last().usd, 333.0);
        // Longer than the 400 ms of the slow answer, so by now it has arrived and had its chance
        // to replace the newer one.
        QTest::qWait(600);
        QCOMPARE(chart->data()->points.last().usd, 333.0);
        QCOMPARE(chart->range(), QStringLiteral("3m"));
        QCOMPARE(textOf(chart.get(), QStringLiteral("chartPeriod")), QStringLiteral("past 3 months"));
    }

    // "Retry" keeps the failure's text shown until the answer comes.
    void chartRetryKeepsTheErrorUntilTheAnswer()
    {
        const QString path = kWallets + QStringLiteral("/history");
        _service.override("GET", path, Reply::message(500, QStringLiteral("History is down.")));
        auto chart = openChart();
        QVERIFY(chart);
        LoadStateView *body = chartBody(chart.get());
        QCOMPARE(body->state(), LoadStateView::State::error);
        // The delay leaves a second in which the request is on its way, and the checks after the
        // press fall into it.
        Reply slow = history({1, 2});
        slow.delay = 1s;
        _service.override("GET", path, slow);
        _service.clearRequests();

        QTest::mouseClick(body->findChild<QAbstractButton *>(QStringLiteral("retryButton")), Qt::LeftButton);
        QCOMPARE(body->state(), LoadStateView::State::error);
        QTRY_COMPARE(_service.requestsTo(path).size(), 1);
        QCOMPARE(body->state(), LoadStateView::State::error);
        QCOMPARE(body->message(), QStringLiteral("History is down."));
        QTRY_COMPARE(body->state(), LoadStateView::State::content);
    }

    void chartWallets()
    {
        Wallet a;
        a.id = QStringLiteral("w-1");
        a.network = QStringLiteral("ERC20");
        // A copy, so the two wallets share their network and lack of label and differ in id alone.
        Wallet b = a;
        b.id = QStringLiteral("w-2");
        auto chart = openChart({a, b});
        QVERIFY(chart);
        auto *selector = chart->findChild<DropDownButton *>(QStringLiteral("walletSelector"));
        QVERIFY(selector->isVisible());
        QCOMPARE(selector->choices().first().subtitle, QStringLiteral("Aggregated across 2 wallets"));
        _service.clearRequests();
        // Stands for a choice in the menu without opening it: the chart listens to this signal.
        emit selector->chosen(QStringLiteral("w-2"));
        QTRY_VERIFY(chart->data().has_value());
        QCOMPARE(_service.requests().last().query.queryItemValue(QStringLiteral("walletId")),
                 QStringLiteral("w-2"));
        // A wallet without a label is named after its network.
        QCOMPARE(selector->label(), QStringLiteral("ERC20 wallet"));

        chart->setWallets({b}); // the other one went: nothing changes, but the selector hides
        QVERIFY(!selector->isVisible());
        QCOMPARE(chart->selectedWalletId(), QStringLiteral("w-2"));
        // The chosen wallet w-2 is not in this list, so the choice falls back to none and the
        // chart loads again. That request must carry no wallet id at all, which is checked below
        // once the data is back.
        chart->setWallets({a}); // the chosen one went: back to all wallets
        QCOMPARE(chart->selectedWalletId(), std::nullopt);
        QTRY_VERIFY(chart->data().has_value());
        QVERIFY(!_service.requests().last().query.hasQueryItem(QStringLiteral("walletId")));
    }

    void chartFailures()
    {
        _service.override("GET", kWallets + QStringLiteral("/history"),
                          Reply::message(500, QStringLiteral("Down")));
        auto chart = openChart();
        QVERIFY(chart);
        QCOMPARE(chartBody(chart.get())->message(), QStringLiteral("Down"));
        _service.clearOverrides();
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("retryButton")), Qt::LeftButton);
        QTRY_COMPARE(chartBody(chart.get())->state(), LoadStateView::State::content);

        // Without a reply there is no text from the service to show, so the chart falls back to
        // its own; the 500 above came with "Down", which was shown as it is.
        reachNobody();
        QTest::mouseClick(chart->findChild<QAbstractButton *>(QStringLiteral("range-24h")), Qt::LeftButton);
        QTRY_COMPARE(chartBody(chart.get())->state(), LoadStateView::State::error);
        reachStandIn();
        QCOMPARE(chartBody(chart.get())->message(), QStringLiteral("Could not load the chart."));
    }

    void walletsList_data()
    {
        QTest::addColumn<int>("status"); // 0: the stand-in's list; -1: no reply
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("message");

        // These are the six seeded wallets. Nothing is overridden, so the test can go on to use
        // w-1 from the same list.
        QTest::newRow("six") << 0 << QByteArray() << "6 wallets added"
                             << "";
        QTest::newRow("one, unnamed")
            << 200
            << QByteArray(R"({"data":[{"_id":"x","network":"TRC20","label":"","origin":"GENERATED"}]})")
            << "1 wallet added"
            << "";
        QTest::newRow("none")
            << 200 << QByteArray(R"({"data":[]})") << "0 wallets added"
            << "No wallets yet\nAdd an ERC20 or TRC20 address you own,\nor generate a fresh deposit wallet.";
        // When the first load fails there is no count to give, so the subtitle keeps its general
        // text. A refusal and a lost connection get different messages in the body.
        QTest::newRow("refused") << 500 << QByteArray() << "Your crypto addresses"
                                 << "Could not load your wallets. Check that the web3 service is running.";
        QTest::newRow("no reply") << -1 << QByteArray() << "Your crypto addresses"
                                  << "Connection error. Check your server.";
    }

    void walletsList()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Set before the screen opens, because the list is loaded on opening. Each case needs its
        // own kind of failure: a status with a body, or no service at all.
        if (status > 0)
            _service.override("GET", kWallets, Reply{.status = status, .body = body});
        if (status < 0)
            reachNobody();
        WalletsScreen *screen = openWallets();
        reachStandIn();
        QVERIFY(screen);
        QTEST(textOf(screen, QStringLiteral("walletsSubtitle")), "subtitle");
        QTEST(screen->findChild<LoadStateView *>(QStringLiteral("walletsBody"))->message(), "message");
        if (QTest::currentDataTag() == QLatin1String("one, unnamed")) {
            QWidget *only = card(screen, QStringLiteral("x"));
            QCOMPARE(textOf(only, QStringLiteral("walletLabel")), QStringLiteral("Unnamed wallet"));
            QVERIFY(only->findChild<QAbstractButton *>(QStringLiteral("withdrawButton")));
            QVERIFY(only->accessibleName().contains(QStringLiteral("Deposit")));
        }
        // The seeded wallet w-1 offers no withdrawal. Then the list is loaded a second time
        // without a reply: unlike a failed first load, this must leave the wallets already known
        // in the count.
        if (QTest::currentDataTag() == QLatin1String("six")) {
            QVERIFY(!card(screen, QStringLiteral("w-1"))
                         ->findChild<QAbstractButton *>(QStringLiteral("withdrawButton")));
            _service.clearOverrides();
            reachNobody();
            await(screen->load()); // the list stays in the count
            reachStandIn();
            QCOMPARE(textOf(screen, QStringLiteral("walletsSubtitle")), QStringLiteral("6 wallets added"));
        }
    }

    // A list whose reply could not be read comes back by itself once the service answers well, nobody
    // pressing "Retry": the tab polls nothing else.
    void walletsListBackByItself()
    {
        // The interval is a static shared by the whole program. The guard puts it back even when a
        // failed check returns early; otherwise later tests would retry every 150 ms.
        const auto restore = qScopeGuard([] { UnknownRetry::interval = 30s; });
        UnknownRetry::interval = 150ms;
        // The status is 200, but the data is an object where the list is expected, so the reply
        // counts as unreadable and not as refused.
        _service.override("GET", kWallets, Reply{.status = 200, .body = "{\"data\":{\"wallets\":1}}"});
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        auto *body = screen->findChild<LoadStateView *>(QStringLiteral("walletsBody"));
        QTRY_COMPARE(body->message(), kUnexpectedResponseText);
        // Its Retry says what failed to one who tabs to it.
        QCOMPARE(body->findChild<QWidget *>(QStringLiteral("retryButton"))->accessibleDescription(),
                 kUnexpectedResponseText);
        _service.clearOverrides();
        // Nothing is pressed here: the six wallets can only come from the retry that the screen
        // makes by itself.
        QTRY_VERIFY(screen->wallets() && screen->wallets()->size() == 6);
        QCOMPARE(body->state(), LoadStateView::State::content);
    }

    void txShort_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QString>("text");
        // Up to 14 characters are shown whole. From 15 on the first 8 and the last 6 stay, with an
        // ellipsis between: "0x123456", "…", "89abcd". At 15 this saves nothing yet, which is why
        // the limit is tested on both sides.
        QTest::newRow("14 whole") << QJsonObject{{"txHash", "0x123456789abc"}} << "0x123456789abc";
        QTest::newRow("15 shortened") << QJsonObject{{"txHash", "0x123456789abcd"}} << "0x123456…89abcd";
        QTest::newRow("none") << QJsonObject{} << "";
    }

    void txShort()
    {
        QFETCH(QJsonObject, result);
        QTEST(WalletsScreen::txShort(result), "text");
    }

    void networkColours_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("ERC20") << "ERC20" << QColor(0xFF7B9CF4);
        // Lower case on purpose: the network is matched without regard to case.
        QTest::newRow("bsc") << "bsc" << QColor(0xFFF0B90B);
        QTest::newRow("POLYGON") << "POLYGON" << QColor(0xFF8247E5);
        QTest::newRow("BASE") << "BASE" << QColor(0xFF0052FF);
        QTest::newRow("TRC20") << "TRC20" << QColor(0xFFFF5C5C);
        // A network that is not known takes the same colour as TRC20.
        QTest::newRow("other") << "SOL" << QColor(0xFFFF5C5C);
    }

    void networkColours()
    {
        QFETCH(QString, network);
        QTEST(WalletsScreen::networkColorFor(network), "colour");
    }

    void deleteWallet_data()
    {
        QTest::addColumn<QString>("answer"); // "cancel", "ok", "refused", "no reply"
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("wallets");
        QTest::newRow("cancel") << "cancel"
                                << "" << 6;
        QTest::newRow("deleted") << "ok"
                                 << "Wallet deleted" << 5;
        QTest::newRow("refused") << "refused"
                                 << "Could not delete the wallet." << 6;
        // Deleted, but its reply lost: no toast, and the list loaded again shows it gone.
        QTest::newRow("no reply") << "no reply"
                                  << "" << 5;
    }

    // Goes through the dialog once for each way it can end, then checks the toast, the number of
    // wallets and the number of requests. Exactly one request may go to the wallet's path when the
    // user confirms, even if its reply is lost: a deletion is not sent twice. None may go when the
    // user cancels.
    void deleteWallet()
    {
        QFETCH(QString, answer);
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        if (answer == QLatin1String("refused"))
            _service.override("DELETE", kWallets + QStringLiteral("/:id"), Reply{.status = 500});
        click(card(screen, QStringLiteral("w-2")), QStringLiteral("deleteButton"));
        QTRY_VERIFY(find(QStringLiteral("deleteWalletDialog")));
        QCOMPARE(textOf(top(), QStringLiteral("deleteText")),
                 QStringLiteral("\"BNB trading\" and all of its stored transactions will be removed. This "
                                "cannot be undone."));
        if (answer == QLatin1String("no reply"))
            _service.dropReplies("DELETE", kWallets + QStringLiteral("/:id"));
        click(top(), answer == QLatin1String("cancel") ? QStringLiteral("deleteCancel")
                                                       : QStringLiteral("deleteConfirm"));
        QFETCH(QString, toast);
        // Where no toast is expected, this passes at once and proves little. The same check is
        // made again below, once the list has the right length and has stopped loading, so a toast
        // that comes late is caught too.
        QTRY_COMPARE(toastText(), toast);
        QFETCH(int, wallets);
        QTRY_COMPARE(int(screen->wallets()->size()), wallets);
        QTRY_VERIFY(!screen->isLoading());
        QCOMPARE(toastText(), toast);
        QCOMPARE(int(_service.requestsTo(kWallets + QStringLiteral("/w-2")).size()),
                 answer == QLatin1String("cancel") ? 0 : 1);
    }

    void addWalletChecks_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("error"); // empty: sent

        // The longest label that the form takes; the rows try it and one character more.
        const QString label60(60, QLatin1Char('x'));
        // The address is trimmed before it is looked at, so spaces count as nothing entered and
        // not as a bad address.
        QTest::newRow("only spaces") << "TRC20"
                                     << "   "
                                     << ""
                                     << "Please enter the wallet address.";
        QTest::newRow("0x on TRC20")
            << "TRC20" << kEvmAddress << ""
            << "Invalid TRC20 address — expected T followed by 33 base58 characters.";
        QTest::newRow("Tron address on ERC20")
            << "ERC20" << kTronAddress << ""
            << "Invalid ERC20 address — expected 0x followed by 40 hex characters.";
        QTest::newRow("Tron address on BSC")
            << "BSC" << kTronAddress << ""
            << "Invalid BSC address — expected 0x followed by 40 hex characters.";
        QTest::newRow("61 characters") << "ERC20" << kEvmAddress << label60 + QStringLiteral("x")
                                       << "Label must be at most 60 characters.";
        // 63 characters are typed, but the spaces go before the label is counted, so 60 remain and
        // the form is sent.
        QTest::newRow("60 characters, trimmed")
            << "ERC20" << QStringLiteral("  ") + kEvmAddress + QStringLiteral(" ")
            << QStringLiteral(" ") + label60 + QStringLiteral("  ") << "";
        QTest::newRow("label of spaces") << "TRC20" << kTronAddress << "   "
                                         << "";
    }

    // Fills in the form and submits it with Return. A row with an error text must be stopped by
    // the form itself, without a request; a row without one must add the wallet, close the dialog
    // and bring the list to seven.
    void addWalletChecks()
    {
        QFETCH(QString, network);
        QFETCH(QString, address);
        QFETCH(QString, label);
        QFETCH(QString, error);
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        click(screen, QStringLiteral("addWalletButton"));
        // The networks are offered only after the dialog is up, so wait for one of them before
        // picking.
        QTRY_VERIFY(shown(QStringLiteral("network-BSC")));
        click(top(), QStringLiteral("network-") + network);
        type(top(), QStringLiteral("walletAddressField"), address);
        type(top(), QStringLiteral("walletLabelField"), label);
        // Opening the screen and the dialog made requests of their own. Without this the check
        // that a refused form sends nothing would fail on those.
        _service.clearRequests();
        QTest::keyClick(top()->findChild<QLineEdit *>(QStringLiteral("walletLabelField")), Qt::Key_Return);
        if (!error.isEmpty()) {
            QCOMPARE(top()->findChild<FormBanner *>(QStringLiteral("walletFormError"))->text(), error);
            QVERIFY(_service.requests().isEmpty());
            return;
        }
        QTRY_COMPARE(toastText(), QStringLiteral("Wallet added"));
        // The dialog may be gone already or merely hidden while it closes; both count as closed.
        QVERIFY(!find(QStringLiteral("walletFormDialog")) ||
                !find(QStringLiteral("walletFormDialog"))->isVisible());
        const QJsonObject body = _service.requestsTo("POST", kWallets).first().body.toObject();
        QCOMPARE(body.value(QStringLiteral("address")).toString(), address.trimmed());
        // A label that is empty once trimmed is left out of the request altogether, not sent as an
        // empty text.
        QCOMPARE(body.contains(QStringLiteral("label")), !label.trimmed().isEmpty());
        QTRY_COMPARE(textOf(screen, QStringLiteral("walletsSubtitle")), QStringLiteral("7 wallets added"));
    }

    // Offers only BSC and SOL, so the form has to do without its usual first choice. It then
    // switches from entering an address to generating a wallet, and checks that the request holds
    // the network and label and no address.
    void addWalletGenerates()
    {
        _service.override(
            "GET", kWallets + QStringLiteral("/meta/networks"),
            Reply::json(QJsonArray{QJsonObject{{"network", "BSC"}}, QJsonObject{{"network", "SOL"}}}));
        // The networks are kept between dialogs, so the override above would go unseen if an
        // earlier test had loaded them. The second reset at the end keeps these two networks away
        // from the tests that follow.
        WalletService::resetNetworkCache();
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        click(screen, QStringLiteral("addWalletButton"));
        QTRY_VERIFY(shown(QStringLiteral("network-SOL")));
        auto *dialog = qobject_cast<WalletFormDialog *>(top());
        QCOMPARE(dialog->selectedNetwork(),
                 QStringLiteral("BSC")); // TRC20 is not offered: the first network is
        // The form has no name of its own for this network, so the code stands in both places.
        QCOMPARE(top()->findChild<QAbstractButton *>(QStringLiteral("network-SOL"))->text(),
                 QStringLiteral("SOL · SOL"));
        click(top(), QStringLiteral("walletFormSubmit"));
        QCOMPARE(top()->findChild<FormBanner *>(QStringLiteral("walletFormError"))->text(),
                 QStringLiteral("Please enter the wallet address."));
        click(top(), QStringLiteral("generateSegment"));
        QVERIFY(top()
                    ->findChild<FormBanner *>(QStringLiteral("walletFormError"))
                    ->isVisible()); // kept until the next submit
        // Longer than the 60 characters allowed beside an address: that limit is not applied when
        // generating, and the whole label is sent.
        type(top(), QStringLiteral("walletLabelField"), QString(80, QLatin1Char('g')));
        click(top(), QStringLiteral("walletFormSubmit"));
        QTRY_COMPARE(toastText(), QStringLiteral("Wallet generated"));
        const QJsonObject body =
            _service.requestsTo(kWallets + QStringLiteral("/generate")).first().body.toObject();
        QCOMPARE(body, (QJsonObject{{"network", "BSC"}, {"label", QString(80, QLatin1Char('g'))}}));
        WalletService::resetNetworkCache();
    }

    // A Generate whose reply was lost, sent while the wallet list could not be read: once the list reads and
    // holds a deposit wallet of the network and label sent, "Check again" finds it generated and says so;
    // nothing is sent again nor asked.
    void lostGenerateJudgedOnceTheListReads()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        click(screen, QStringLiteral("addWalletButton"));
        QTRY_VERIFY(shown(QStringLiteral("generateSegment")));
        click(top(), QStringLiteral("generateSegment"));
        type(top(), QStringLiteral("walletLabelField"), QStringLiteral("Cold vault"));
        // Set only now, as the screen and the dialog have already loaded. From here on the list
        // cannot be read, so the form has no way to tell whether the wallet exists.
        _service.override("GET", kWallets, Reply::message(503, QStringLiteral("Service Unavailable")));
        _service.dropReplies("POST", kWallets + QStringLiteral("/generate"));
        auto *submit = top()->findChild<QAbstractButton *>(QStringLiteral("walletFormSubmit"));
        click(top(), QStringLiteral("walletFormSubmit"));
        QTRY_COMPARE(shownText(QStringLiteral("bannerText")),
                     QStringLiteral("It is not known yet whether your wallet was generated."));
        // The same button now checks instead of sending.
        QCOMPARE(submit->accessibleName(), QStringLiteral("Check again"));

        _service.clearOverrides();
        // However soon after the send: a press within a double-click's time of it would only repeat it.
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        // The interval belongs to the whole application, so it is put back however the test ends.
        const auto restore =
            qScopeGuard([interval] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval); });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        click(top(), QStringLiteral("walletFormSubmit"));
        QTRY_COMPARE(toastText(),
                     QStringLiteral(
                         "Wallet generated. The service's answer was lost, but your wallet was generated."));
        QVERIFY(!find(QStringLiteral("walletFormDialog")));
        QVERIFY(!find(QStringLiteral("confirmDialog"))); // not "Send again?"
        // Still the one request of the first press: the second press only read the list. A further
        // one would have generated another wallet.
        QCOMPARE(_service.requestsTo(kWallets + QStringLiteral("/generate")).size(), 1);
        QTRY_COMPARE(textOf(screen, QStringLiteral("walletsSubtitle")), QStringLiteral("7 wallets added"));
    }

    // Renames a wallet twice through the same dialog: a label of 61 characters is refused without
    // a request and leaves the dialog open, then one of spaces is saved.
    void renameWallet()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        click(card(screen, QStringLiteral("w-1")), QStringLiteral("renameButton"));
        QTRY_VERIFY(find(QStringLiteral("renameWalletDialog")));
        QCOMPARE(top()->findChild<QLineEdit *>(QStringLiteral("renameLabelField"))->text(),
                 QStringLiteral("Main ETH"));
        type(top(), QStringLiteral("renameLabelField"), QString(61, QLatin1Char('r')));
        click(top(), QStringLiteral("renameSave"));
        QCOMPARE(textOf(top(), QStringLiteral("renameError")),
                 QStringLiteral("Label must be at most 60 characters."));
        QVERIFY(_service.requestsTo(kWallets + QStringLiteral("/w-1")).isEmpty());
        // Spaces are trimmed to an empty label, which is sent as "" to take the old one away. This
        // differs from adding a wallet, where an empty label is left out of the request.
        type(top(), QStringLiteral("renameLabelField"), QStringLiteral("   "));
        QTest::keyClick(top()->findChild<QLineEdit *>(QStringLiteral("renameLabelField")), Qt::Key_Return);
        QTRY_COMPARE(toastText(), QStringLiteral("Wallet updated"));
        QCOMPARE(_service.requestsTo(kWallets + QStringLiteral("/w-1")).first().body.toObject(),
                 (QJsonObject{{"label", ""}}));
        // Waits, because the card changes only when the list comes back after the toast.
        QTRY_COMPARE(textOf(card(screen, QStringLiteral("w-1")), QStringLiteral("walletLabel")),
                     QStringLiteral("Unnamed wallet"));
    }

    // A wallet's buttons name the wallet they act on, as the cards repeat them.
    void walletButtonsNameTheirWallet()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        QWidget *main = card(screen, QStringLiteral("w-1"));
        QCOMPARE(main->findChild<QWidget *>(QStringLiteral("deleteButton"))->accessibleName(),
                 QStringLiteral("Delete Main ETH"));
        QCOMPARE(main->findChild<QWidget *>(QStringLiteral("renameButton"))->accessibleName(),
                 QStringLiteral("Rename Main ETH"));
        // The tooltip stays short: whoever sees it also sees which card the button is on.
        QCOMPARE(main->findChild<QWidget *>(QStringLiteral("deleteButton"))->toolTip(),
                 QStringLiteral("Delete"));
    }

    // The label is filled only for a wrong network, where it names the network the address seems
    // to belong to, for use in the warning.
    void addressCheck_data()
    {
        QTest::addColumn<QString>("network");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("label");
        using S = WithdrawDialog::AddrStatus;
        QTest::newRow("empty") << "ERC20"
                               << "  " << int(S::empty) << "";
        QTest::newRow("EVM on EVM") << "BASE" << kEvmAddress << int(S::valid) << "";
        QTest::newRow("Tron on EVM") << "ERC20" << kTronAddress << int(S::wrongNetwork) << "TRC20 (Tron)";
        QTest::newRow("EVM on Tron") << "TRC20" << kEvmAddress << int(S::wrongNetwork) << "EVM (0x)";
        // A network that is not known is treated as Tron is, not as an EVM one.
        QTest::newRow("Tron on an unknown network") << "SOL" << kTronAddress << int(S::valid) << "";
        // An address that fits neither shape is merely invalid, so no other network is named while
        // the user is still typing.
        QTest::newRow("half typed") << "ERC20"
                                    << "0x5290" << int(S::invalid) << "";
    }

    void addressCheck()
    {
        QFETCH(QString, network);
        QFETCH(QString, address);
        const WithdrawDialog::AddrCheck check = WithdrawDialog::checkAddress(address, network);
        QFETCH(int, status);
        QCOMPARE(int(check.status), status);
        QTEST(check.label, "label");
    }

    // The filter keeps the longest beginning that is a number and drops all that follows, not just
    // the character that is wrong: "12a5" gives "12", not "125", and "x1" gives nothing.
    void amountFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digits") << "12"
                                << "12";
        QTest::newRow("a letter after digits") << "12a5"
                                               << "12";
        QTest::newRow("a second point") << "1.5."
                                        << "1.5";
        QTest::newRow("leading point") << ".5"
                                       << ".5";
        QTest::newRow("a letter first") << "x1"
                                        << "";
    }

    void amountFilter()
    {
        QFETCH(QString, typed);
        QTEST(SendDialogBase::amountFormatters(typed), "kept");
    }

    // On an EVM wallet a Tron address is flagged while typing and refused on submit; a valid one goes through
    // the review (new address: the strong warning), is sent as a number, remembered and announced.
    void withdraw()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        // Generated on ERC20, so its card has the button and the dialog starts out on ETH.
        click(card(screen, QStringLiteral("w-6")), QStringLiteral("withdrawButton"));
        QTRY_VERIFY(shown(QStringLiteral("asset-USDT")));
        QCOMPARE(top()->findChild<NoteBox *>(QStringLiteral("withdrawWarning"))->text(),
                 QStringLiteral("Sends ETH on-chain. This is irreversible — double-check the address."));
        // The address takes the keyboard; Tab goes down the form to the send button.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("destinationField"));
        // Each step starts from the widget that really has the keyboard, so a wrong stop shows up
        // at the place where it happens.
        for (const char *next : {"pasteButton", "amountField", "sendButton"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(next));
        }
        type(top(), QStringLiteral("destinationField"), kTronAddress);
        QCOMPARE(textOf(top(), QStringLiteral("addressFeedback")),
                 QStringLiteral("Looks like a TRC20 (Tron) address — wrong network. Funds would be lost."));
        // The "x" is dropped as it is typed, and the zero after the 5 stays as entered.
        type(top(), QStringLiteral("amountField"), QStringLiteral("0.50x"));
        QCOMPARE(top()->findChild<QLineEdit *>(QStringLiteral("amountField"))->text(),
                 QStringLiteral("0.50"));
        // The feedback while typing is only a warning; the submit is what stops the send, with a
        // banner of its own.
        click(top(), QStringLiteral("sendButton"));
        const QString wrong = QStringLiteral("That looks like a TRC20 (Tron) address, but this wallet sends "
                                             "on ERC20. Sending would lose the funds.");
        QCOMPARE(top()->findChild<FormBanner *>(QStringLiteral("sendError"))->text(), wrong);

        // The spaces around the address are ignored by the check here and must be missing from the
        // request further down.
        type(top(), QStringLiteral("destinationField"),
             QStringLiteral(" ") + kEvmAddress + QStringLiteral(" "));
        QCOMPARE(textOf(top(), QStringLiteral("addressFeedback")), QStringLiteral("Valid ERC20 address."));
        // USDT is a token, not the network's own coin, so the note gains a sentence about the fee,
        // which is paid in that coin.
        click(top(), QStringLiteral("asset-USDT"));
        QVERIFY(top()
                    ->findChild<NoteBox *>(QStringLiteral("withdrawWarning"))
                    ->text()
                    .endsWith(QStringLiteral(" A small native-coin balance is needed for the network fee.")));
        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(find(QStringLiteral("reviewSendDialog")));
        QCOMPARE(textOf(top(), QStringLiteral("reviewAmount")), QStringLiteral("0.50 USDT"));
        QCOMPARE(
            top()->findChild<NoteBox *>(QStringLiteral("reviewWarning"))->text(),
            QStringLiteral("First time sending to this address. Check every character — crypto transfers are "
                           "irreversible."));
        // Going back from the review returns to the same dialog with its entries, so the next
        // press of "Send" opens the review again without typing.
        click(top(), QStringLiteral("reviewCancel"));
        QTRY_VERIFY(find(QStringLiteral("withdrawDialog")) == top());
        QCOMPARE(top()->findChild<FormBanner *>(QStringLiteral("sendError"))->text(), wrong); // as it was
        QVERIFY(_service.requestsTo(kWallets + QStringLiteral("/w-6/withdraw")).isEmpty());

        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(find(QStringLiteral("reviewSendDialog")));
        click(top(), QStringLiteral("reviewConfirm"));
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Withdrawal sent · 0x")));
        const QJsonObject body =
            _service.requestsTo(kWallets + QStringLiteral("/w-6/withdraw")).first().body.toObject();
        // The typed "0.50" goes out as the number 0.5, and the address is trimmed but keeps its
        // letter case. Comparing the whole object also shows that nothing else is sent.
        QCOMPARE(body, (QJsonObject{{"toAddress", kEvmAddress}, {"amount", 0.5}, {"asset", "USDT"}}));
        // Upper case turns the prefix into "0X" as well, so that is put back and only the letters
        // after it differ. The address has to be recognised all the same.
        QVERIFY(KnownSendAddresses::isKnown(
            kEvmAddress.toUpper().replace(QLatin1String("0X"), QLatin1String("0x"))));
        // Only the successful send is remembered, in lower case and once; the cancelled review
        // leaves no entry.
        QCOMPARE(_platform.preferences->values.value(QStringLiteral("known_send_addresses")).toStringList(),
                 QStringList{kEvmAddress.toLower()});

        // The same address again, in other letter case: known, so the milder warning.
        click(card(screen, QStringLiteral("w-6")), QStringLiteral("withdrawButton"));
        QTRY_VERIFY(shown(QStringLiteral("asset-USDT")));
        type(top(), QStringLiteral("destinationField"), kEvmAddress.toLower());
        type(top(), QStringLiteral("amountField"), QStringLiteral("1"));
        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(find(QStringLiteral("reviewSendDialog")));
        QCOMPARE(top()->findChild<NoteBox *>(QStringLiteral("reviewWarning"))->text(),
                 QStringLiteral("This transfer is irreversible. Confirm the address is correct."));
        click(top(), QStringLiteral("reviewConfirm"));
        // No asset was picked this time, so the send is in ETH. The service refuses it, and the
        // dialog stays open with the service's reason in its banner.
        QTRY_COMPARE(top()->findChild<FormBanner *>(QStringLiteral("sendError"))->text(),
                     QStringLiteral("Insufficient ETH balance."));
    }

    // Without assets from the service the dialog keeps waiting for them, speaks of the network's native
    // coin, and sends no asset.
    void withdrawWithoutAssets()
    {
        _service.override("GET", kWallets + QStringLiteral("/meta/assets"), Reply::json(QJsonArray{}));
        // Made by hand, as the dialog needs just the id and the network. It says BSC so that the
        // texts must speak of BNB.
        Wallet wallet;
        wallet.id = QStringLiteral("w-6");
        wallet.network = QStringLiteral("BSC");
        QVERIFY(openHome({1200, 900}));
        // Not awaited: the dialog has to stay open while the test works in it.
        detach(showWithdrawDialog(_shell, wallet));
        QTRY_VERIFY(find(QStringLiteral("withdrawDialog")));
        // The empty list of assets has been asked for by now, so the loading text checked next is
        // not merely the state before the request.
        QTRY_VERIFY(_service.requestsTo(kWallets + QStringLiteral("/meta/assets")).size() == 1);
        QCOMPARE(textOf(top(), QStringLiteral("assetsLoading")), QStringLiteral("Loading assets…"));
        QCOMPARE(textOf(top(), QStringLiteral("amountSuffix")), QStringLiteral("BNB"));
        QCOMPARE(top()->findChild<QLineEdit *>(QStringLiteral("destinationField"))->placeholderText(),
                 QStringLiteral("0x…"));
        type(top(), QStringLiteral("destinationField"), kEvmAddress);
        type(top(), QStringLiteral("amountField"), QStringLiteral("2"));
        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(find(QStringLiteral("reviewSendDialog")));
        click(top(), QStringLiteral("reviewConfirm"));
        QTRY_COMPARE(_service.requestsTo(kWallets + QStringLiteral("/w-6/withdraw")).size(), 1);
        // The key must be missing altogether: an empty asset would be something else for the
        // service to read.
        QVERIFY(!_service.requestsTo(kWallets + QStringLiteral("/w-6/withdraw"))
                     .first()
                     .body.toObject()
                     .contains(QStringLiteral("asset")));
    }

    void transfer()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        click(card(screen, QStringLiteral("w-6")), QStringLiteral("transferButton"));
        QTRY_VERIFY(find(QStringLiteral("transferDialog")));
        auto *dialog = qobject_cast<TransferDialog *>(top());
        QTRY_VERIFY(shown(QStringLiteral("asset-ETH")));
        // The only field to type in takes the keyboard; Tab goes on to the send button, back up the form.
        QTRY_COMPARE(QApplication::focusWidget(), top()->findChild<QWidget *>(QStringLiteral("amountField")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), top()->findChild<QWidget *>(QStringLiteral("sendButton")));
        // From the send button back to the close button. The assets come in reverse, so going
        // forward they are ETH, USDT, USDC.
        for (const char *previous :
             {"amountField", "destinationPicker", "asset-USDC", "asset-USDT", "asset-ETH", "sendClose"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget()->objectName(), QLatin1String(previous));
        }
        QCOMPARE(dialog->candidates().size(), 1); // the watched ERC20 wallet; not itself, not other networks
        // The only wallet that can receive is chosen without the user doing anything.
        QCOMPARE(dialog->destination()->id, QStringLiteral("w-1"));
        // The amount field is still empty, and that counts as not above zero.
        click(top(), QStringLiteral("sendButton"));
        QCOMPARE(top()->findChild<FormBanner *>(QStringLiteral("sendError"))->text(),
                 QStringLiteral("Enter an amount greater than zero."));
        type(top(), QStringLiteral("amountField"), QStringLiteral("0.25"));
        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(toastText().startsWith(QStringLiteral("Transfer sent · 0x")));
        // The request names the target by its wallet id, not by an address as a withdrawal does.
        QCOMPARE(_service.requestsTo(kWallets + QStringLiteral("/w-6/transfer")).first().body.toObject(),
                 (QJsonObject{{"toWalletId", "w-1"}, {"amount", 0.25}, {"asset", "ETH"}}));

        Wallet lonely;
        lonely.id = QStringLiteral("t-1");
        lonely.network = QStringLiteral("TRC20");
        // The list holds nothing but the sending wallet, which is never its own target, so no
        // wallet is left to choose.
        detach(showTransferDialog(_shell, lonely, {lonely}));
        QTRY_VERIFY(find(QStringLiteral("noTargetNote")));
        QCOMPARE(top()->findChild<NoteBox *>(QStringLiteral("noTargetNote"))->text(),
                 QStringLiteral("You have no other TRC20 wallet to transfer to. Add or generate one first."));
        // The button is still part of the dialog and only hidden, so looking for it would find it;
        // its visibility is what counts.
        QVERIFY(!top()->findChild<QAbstractButton *>(QStringLiteral("sendButton"))->isVisible());
    }

    void formatTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        // The year is left out of the text for dates of the current year, so the row has to be
        // made from today's date to stay true.
        const int year = QDate::currentDate().year();
        // Built in local time, so "09:05" comes out whatever time zone the test runs in.
        const qint64 march7 = QDateTime(QDate(year, 3, 7), QTime(9, 5), Qt::LocalTime).toSecsSinceEpoch();
        QTest::newRow("this year, seconds")
            << QByteArray("{\"blockTimestamp\":" + QByteArray::number(march7) + "}") << "Mar 7, 09:05";
        // The same moment a thousand times larger: seconds and milliseconds are told apart by size
        // and give the same text.
        QTest::newRow("this year, milliseconds")
            << QByteArray("{\"blockTimestamp\":" + QByteArray::number(march7 * 1000) + "}") << "Mar 7, 09:05";
        // One minute before 2024 begins, in UTC. Being from another year, the text carries the
        // year as well.
        QTest::newRow("an earlier year")
            << QByteArray(R"({"blockTimestamp":1704067140})") << "Dec 31 2023, 23:59";
        // Without a time the block number stands in for it; with neither there is only a dash.
        QTest::newRow("block only") << QByteArray(R"({"blockNumber":19850001})") << "Block 19850001";
        QTest::newRow("nothing") << QByteArray("{}") << "—";
    }

    void formatTime()
    {
        QFETCH(QByteArray, json);
        const WalletTransaction tx = WalletTransaction::read(JsonReader::parse(json));
        QTEST(WalletTransactionsScreen::formatTime(tx), "text");
    }

    // From 1,000 up a value is grouped and given two fixed decimals; below that it has up to six,
    // without trailing zeros.
    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("amount");
        QTest::newRow("large") << 1234567.891 << "1,234,567.89";
        QTest::newRow("zero") << 0.0 << "0";
        // Just below 1,000, so it keeps its three decimals. With two it would have become
        // 1,000.00.
        QTest::newRow("rounds up") << 999.999 << "999.999";
        QTest::newRow("1234.5") << 1234.5 << "1,234.50";
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("3") << 3.0 << "3";
        QTest::newRow("small") << 0.000123 << "0.000123";
        QTest::newRow("zero at six places") << 0.0000001 << "0";
        // A negative value counts as below 1,000 whatever its size, so it gets neither grouping
        // nor a second decimal.
        QTest::newRow("negative") << -1234.5 << "-1234.5";
    }

    void numberTexts()
    {
        QFETCH(double, value);
        QTEST(WalletTransactionsScreen::fmtAmount(value), "amount");
    }

    // Every column is read with a caption, the copy buttons' one too.
    void transactionCaptionsAreNamed()
    {
        // Asks for the names that assistive tools read, so a column whose caption is not drawn as
        // text would still have to give one.
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-1"));
        QVERIFY(page);
        QCOMPARE(testing::captionNames(page->table()),
                 (QStringList{"Time", "Transaction", "Amount", "Copy"}));
    }

    // Pages come in twenty at a time; a search hides "Load more" and looks at hash, addresses, token and
    // direction; the header keeps the service's total.
    void transactionsPagesAndSearch()
    {
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-1"));
        QVERIFY(page);
        QCOMPARE(textOf(page, QStringLiteral("transactionsCount")), QStringLiteral("263 transactions"));
        // Only the first page is loaded, while the header above already counts all 263 on the
        // service.
        QCOMPARE(page->table()->shownRowCount(), 20);
        LoadMoreButton *pager = page->pager();
        QVERIFY(pager->isVisible());
        QTest::mouseClick(pager, Qt::LeftButton);
        QTRY_COMPARE(page->table()->shownRowCount(), 40);
        // The last request is the one made by the press, and it must ask for the page after the
        // first.
        QCOMPARE(_service.requests().last().query.queryItemValue(QStringLiteral("page")),
                 QStringLiteral("2"));

        auto *search = page->findChild<TableSearchField *>();
        // Spaces filter nothing out, so all 40 rows stay, yet the field is no longer empty and
        // that alone hides the button.
        QTest::keyClicks(search->edit(), QStringLiteral("  "));
        QCOMPARE(page->table()->shownRowCount(), 40);
        QVERIFY(!pager->isVisible());
        search->edit()->selectAll();
        QTest::keyClicks(search->edit(), QStringLiteral("OUT"));
        const int outgoing = page->table()->shownRowCount();
        // Both bounds matter: no rows would let the loop below pass without checking anything, and
        // 40 would mean that nothing was filtered.
        QVERIFY(outgoing > 0 && outgoing < 40);
        for (int row = 0; row < outgoing; ++row)
            QVERIFY(!page->table()->rowAt(page->table()->proxy()->index(row, 0)).isIncoming());
        search->edit()->selectAll();
        // Found inside the word and without regard to case. Neither letter is a hex digit, so
        // hashes and addresses of this wallet cannot match by chance.
        QTest::keyClicks(search->edit(), QStringLiteral("nk")); // LINK
        for (int row = 0; row < page->table()->shownRowCount(); ++row)
            QCOMPARE(page->table()->rowAt(page->table()->proxy()->index(row, 0)).tokenSymbol,
                     QStringLiteral("LINK"));
        // Taken as a copy before the search changes, since afterwards row 0 may be another
        // transaction.
        const WalletTransaction first = page->table()->rowAt(page->table()->proxy()->index(0, 0));
        search->edit()->selectAll();
        // Twelve characters from inside the hash, in upper case: enough to single out one row, and
        // proof that the match is neither tied to the start nor to the letter case.
        QTest::keyClicks(search->edit(), first.txHash.mid(10, 12).toUpper());
        QCOMPARE(page->table()->shownRowCount(), 1);
        search->edit()->selectAll();
        QTest::keyClicks(search->edit(), QStringLiteral("no such thing"));
        QVERIFY(page->findChild<QLabel *>(QStringLiteral("noMatch"))->isVisible());
        QCOMPARE(textOf(page, QStringLiteral("transactionsCount")), QStringLiteral("263 transactions"));

        // Export follows the search and the order on screen.
        search->edit()->selectAll();
        QTest::keyClicks(search->edit(), QStringLiteral("link"));
        // Set directly, without the menu; the menu's label must follow.
        page->setSort(WalletTransactionsScreen::Sort::amountAsc);
        QCOMPARE(page->findChild<DropDownButton *>(QStringLiteral("sortMenu"))->label(),
                 QStringLiteral("Amount: low → high"));
        const QList<QJsonObject> rows = page->table()->exportRows();
        // The export holds the rows on screen and no others, although 40 are loaded and 263 exist.
        QCOMPARE(rows.size(), page->table()->shownRowCount());
        for (qsizetype i = 1; i < rows.size(); ++i)
            QVERIFY(rows.at(i - 1).value(QStringLiteral("amount")).toDouble() <=
                    rows.at(i).value(QStringLiteral("amount")).toDouble());
        QCOMPARE(rows.first().value(QStringLiteral("token")).toString(), QStringLiteral("LINK"));
        QVERIFY(
            QStringList({"IN", "OUT"}).contains(rows.first().value(QStringLiteral("direction")).toString()));
        QCOMPARE(rows.first().value(QStringLiteral("time")).toString().size(), 23); // yyyy-MM-ddTHH:mm:ss.zzz
    }

    // A "Load more" that answers after a reload started is dropped: the list holds each page once.
    void loadMoreAfterReload()
    {
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-1"));
        QVERIFY(page);
        _service.override(
            "GET", kWallets + QStringLiteral("/:id/transactions"),
            [this](const standin::RecordedRequest &request) {
                const int number = request.query.queryItemValue(QStringLiteral("page")).toInt();
                QJsonArray rows;
                for (int i = 0; i < 20; ++i)
                    rows.append(QJsonObject{{"txHash", QStringLiteral("p%1-%2").arg(number).arg(i)},
                                            {"blockTimestamp", 1700000000 - number * 100 - i}});
                Reply reply =
                    Reply::json(QJsonObject{{"data", rows}, {"total", 60}, {"page", number}, {"pages", 3}});
                // Only the second page is slow, so the reload of the first page overtakes it.
                reply.delay = number == 2 ? 300ms : 0ms;
                return reply;
            });
        await(page->load());
        QTest::mouseClick(page->pager(), Qt::LeftButton);
        // Starts while the second page is still on its way, and is not awaited, so that both are
        // under way together.
        detach(page->load());
        // Outlasts the 300 ms of the second page, whose rows have then had their chance to be
        // added.
        QTest::qWait(500);
        // Counts the records themselves, so rows that a filter might hide would be noticed too.
        // With the late page added there would be 40.
        QCOMPARE(page->table()->records()->rowCount(), 20);
        QCOMPARE(page->pages().page(), 1);
        QVERIFY(page->pager()->isVisible());
    }

    void transactionsFailures_data()
    {
        QTest::addColumn<int>("status"); // 0: no reply
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 500 << "Could not load transactions.";
        QTest::newRow("no reply") << 0 << "Connection error. Check your server.";
    }

    void transactionsFailures()
    {
        QFETCH(int, status);
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-3"));
        QVERIFY(page);
        // This wallet has no label, so the title is the general one.
        QCOMPARE(textOf(page, QStringLiteral("transactionsTitle")), QStringLiteral("Wallet transactions"));
        // Set only after the page has opened well, so the failure is that of a later load, which
        // is then started by hand.
        if (status)
            _service.override("GET", kWallets + QStringLiteral("/:id/transactions"), Reply{.status = status});
        else
            reachNobody();
        await(page->load());
        reachStandIn();
        auto *body = page->findChild<LoadStateView *>(QStringLiteral("transactionsBody"));
        QTEST(body->message(), "message");
        // The retry needs a service that answers again: the connection was restored above, and
        // this takes the refusal away.
        _service.clearOverrides();
        QTest::mouseClick(body->findChild<QAbstractButton *>(QStringLiteral("retryButton")), Qt::LeftButton);
        QTRY_COMPARE(body->state(), LoadStateView::State::content);
    }

    // A reply without the counts is still a success, with both read as 0. A reply without "data"
    // is not, even though its status is 201.
    void sync_data()
    {
        QTest::addColumn<int>("status"); // 0: the stand-in's answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("snack");
        QTest::newRow("synced") << 0 << QByteArray() << "Synced — 3 fetched, 1 new";
        QTest::newRow("without counts") << 201 << QByteArray(R"({"data":{}})") << "Synced — 0 fetched, 0 new";
        QTest::newRow("refused") << 500 << QByteArray() << "Sync failed. Please try again.";
        QTest::newRow("without data")
            << 201 << QByteArray(R"({"fetched":1})") << "Unexpected response. Please try again.";
    }

    void sync()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-2"));
        QVERIFY(page);
        // Kept for the rows that fail: a sync that did not succeed must leave the count as it was.
        const QString before = textOf(page, QStringLiteral("transactionsCount"));
        if (status)
            _service.override("POST", kWallets + QStringLiteral("/:id/sync"),
                              Reply{.status = status, .body = body});
        // Opening the page already asked for the balances. Cleared here, so that the one request
        // counted below is the one that follows the sync.
        _service.clearRequests();
        click(page, QStringLiteral("syncButton"));
        QFETCH(QString, snack);
        QTRY_COMPARE(snackBarText(), snack);
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("syncButton"));
        // The button is disabled during the sync. Once it is back on, the work is over and the
        // count can be compared without a further wait.
        QTRY_VERIFY(button->isEnabled());
        if (status == 0) {
            // Includes the one new transaction, so the list was loaded again after the sync.
            QCOMPARE(textOf(page, QStringLiteral("transactionsCount")), QStringLiteral("13 transactions"));
            QTRY_COMPARE(_service.requestsTo(kWallets + QStringLiteral("/w-2/balances")).size(), 1);
        } else {
            QCOMPARE(textOf(page, QStringLiteral("transactionsCount")), before);
        }
    }

    // "Sync" takes the transactions' load error away as it starts.
    void syncClearsTheLoadError()
    {
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-2"));
        QVERIFY(page);
        _service.override("GET", kWallets + QStringLiteral("/:id/transactions"), Reply{.status = 500});
        await(page->load());
        auto *body = page->findChild<LoadStateView *>(QStringLiteral("transactionsBody"));
        QCOMPARE(body->state(), LoadStateView::State::error);
        // Drops all overrides, so it has to come before the one for the sync is set. The
        // transactions then answer normally again.
        _service.clearOverrides();
        // Nothing new is found, and the answer takes a second, which leaves time to look at the
        // page while the sync is running.
        _service.override(
            "POST", kWallets + QStringLiteral("/:id/sync"),
            Reply{.status = 201, .body = R"({"data":{"fetched":0,"inserted":0}})", .delay = 1s});

        click(page, QStringLiteral("syncButton"));
        // Looked at right after the click, long before the answer: it is the start of the sync
        // that removes the error, not its end.
        QVERIFY(body->state() != LoadStateView::State::error);
        QTRY_VERIFY(page->findChild<QAbstractButton *>(QStringLiteral("syncButton"))->isEnabled());
        // The transactions were loaded again even though the sync brought none.
        QCOMPARE(body->state(), LoadStateView::State::content);
    }

    void balancesAndCopy()
    {
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-1"));
        QVERIFY(page);
        QTRY_VERIFY(page->balances().has_value());
        QCOMPARE(textOf(page, QStringLiteral("balancesTotal")), QStringLiteral("≈ $32,761.24"));
        // An empty list is a good answer and adds up to $0.00; only the refusal after it brings
        // the error text up.
        _service.override("GET", kWallets + QStringLiteral("/:id/balances"),
                          Reply::json(QJsonObject{{"balances", QJsonArray{}}}));
        click(page, QStringLiteral("balancesRefresh"));
        QTRY_COMPARE(textOf(page, QStringLiteral("balancesTotal")), QStringLiteral("≈ $0.00"));
        _service.override("GET", kWallets + QStringLiteral("/:id/balances"), Reply{.status = 500});
        click(page, QStringLiteral("balancesRefresh"));
        QTRY_VERIFY(page->findChild<QLabel *>(QStringLiteral("balancesError"))->isVisible());

        // The column is looked up by its key, so moving columns about does not break the test.
        const QModelIndex firstCopy =
            page->table()->proxy()->index(0, page->table()->tableModel()->columnOf(QStringLiteral("copy")));
        // The cell is not a widget that could be clicked: the table takes the press on its
        // viewport, and visualRect() gives its place in the viewport's coordinates.
        QTest::mouseClick(page->table()->viewport(), Qt::LeftButton, {},
                          page->table()->visualRect(firstCopy).center());
        QCOMPARE(QGuiApplication::clipboard()->text(), page->table()->rowAt(firstCopy).txHash);
        QCOMPARE(snackBarText(), QStringLiteral("Transaction hash copied"));
    }

    void exportSheetName()
    {
        WalletTransactionsScreen *page = openTransactions(QStringLiteral("w-3")); // no label
        QVERIFY(page);
        const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // Checked before the export, which writes a real file there.
        QVERIFY(downloads.startsWith(QDir::homePath())); // a throw-away home
        const ExportResult result = await(page->exportTable());
        QVERIFY(result.succeeded());
        // Removed before the last check, so that no file is left behind if that check fails.
        QFile::remove(*result.path);
        QCOMPARE(_service.requestsTo(QStringLiteral("/api/3001/user/export/xlsx"))
                     .last()
                     .body.toObject()
                     .value(QStringLiteral("sheetName")),
                 QJsonValue(QStringLiteral("POLYGON wallet Transactions")));
    }

    // Walks through the tab and its dialogs once to take a picture of each. Every dialog is closed
    // again before the next is opened, as the buttons on the cards can only be used from the tab
    // itself.
    void walletsTabShots()
    {
        WalletsScreen *screen = openWallets();
        QVERIFY(screen);
        auto *chart = screen->findChild<WalletChart *>();
        QTRY_VERIFY(chart->data().has_value());
        shot(QStringLiteral("wallets-tab"), 260ms);
        QVERIFY(chart->findChild<QWidget *>(QStringLiteral("chartCanvas"))->isVisible());
        QCOMPARE(screen->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^walletCard-"))).size(),
                 6);
        auto *scroll = screen->findChild<QScrollArea *>(QStringLiteral("walletsScroll"));
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shot(QStringLiteral("wallets-tab-end"), 260ms);

        click(screen, QStringLiteral("addWalletButton"));
        QTRY_VERIFY(find(QStringLiteral("walletFormDialog")));
        QTRY_VERIFY(shown(QStringLiteral("network-BSC")));
        shot(QStringLiteral("wallet-form"), 260ms);
        // Submitted empty to bring up the error. It stays when the form is switched to generating,
        // so the next picture shows it there.
        click(top(), QStringLiteral("walletFormSubmit"));
        click(top(), QStringLiteral("generateSegment"));
        shot(QStringLiteral("wallet-form-generate"), 260ms);
        navigator()->pop();

        QWidget *deposit = nullptr;
        // Looks for a wallet that can send, known by its "Withdraw" button, without relying on an
        // id. If there are several, the last one found is used.
        for (QWidget *card : screen->findChildren<QWidget *>()) {
            if (card->objectName().startsWith(QStringLiteral("walletCard-")) &&
                card->findChild<QAbstractButton *>(QStringLiteral("withdrawButton")))
                deposit = card;
        }
        QVERIFY(deposit);
        click(deposit, QStringLiteral("renameButton"));
        QTRY_VERIFY(find(QStringLiteral("renameWalletDialog")));
        shot(QStringLiteral("rename-dialog"), 260ms);
        navigator()->pop();
        click(deposit, QStringLiteral("deleteButton"));
        QTRY_VERIFY(find(QStringLiteral("deleteWalletDialog")));
        shot(QStringLiteral("delete-dialog"), 260ms);
        navigator()->pop();
        click(deposit, QStringLiteral("withdrawButton"));
        QTRY_VERIFY(shown(QStringLiteral("asset-USDT")));
        // An address of the wrong network first, so that the picture shows the warning; a fitting
        // one replaces it below, as the review would not open otherwise.
        type(top(), QStringLiteral("destinationField"), kTronAddress);
        type(top(), QStringLiteral("amountField"), QStringLiteral("0.50"));
        shot(QStringLiteral("withdraw-dialog"), 260ms);
        type(top(), QStringLiteral("destinationField"), kEvmAddress);
        click(top(), QStringLiteral("sendButton"));
        QTRY_VERIFY(find(QStringLiteral("reviewSendDialog")));
        shot(QStringLiteral("withdraw-review"), 260ms);
        // Two routes are open here, the review on top of the withdrawal, so two are closed.
        navigator()->pop();
        navigator()->pop();
        click(deposit, QStringLiteral("transferButton"));
        QTRY_VERIFY(shown(QStringLiteral("asset-USDT")));
        shot(QStringLiteral("transfer-dialog"), 260ms);
        navigator()->pop();

        click(screen, QStringLiteral("transactionsButton"));
        auto *transactions = qobject_cast<WalletTransactionsScreen *>(top());
        QVERIFY(transactions);
        QTRY_VERIFY(transactions->table()->shownRowCount() > 0);
        // The balances come with a request of their own, so the picture waits for them as well as
        // for the rows.
        QTRY_VERIFY(transactions->balances().has_value());
        shot(QStringLiteral("transactions"), 260ms);
    }

    // Below 700 px the page keeps narrower margins.
    void walletsTabCompact()
    {
        QVERIFY(openHome({660, 900}));
        _shell->select(Tab::wallets);
        auto *chart = _shell->tabScreen(Tab::wallets)->findChild<WalletChart *>();
        QTRY_VERIFY(chart->data().has_value());
        // The chart's left edge measured from the window's: the margin is 16 px here, and one
        // pixel either way is let through for rounding.
        QVERIFY(qAbs(chart->mapTo(_app.get(), QPoint(0, 0)).x() - 16) <= 1);
        shot(QStringLiteral("wallets-tab-compact"), 260ms);
    }

    // In a narrow card the range buttons go under the title instead of widening it.
    void chartWraps()
    {
        auto chart = openChart();
        QVERIFY(chart);
        const QWidget *week = chart->findChild<QWidget *>(QStringLiteral("range-1w"));
        const QWidget *value = chart->findChild<QWidget *>(QStringLiteral("chartValue"));
        // At 800 px wide the range buttons are in the top row, 20 px from the chart's upper edge.
        QCOMPARE(week->mapTo(chart.get(), QPoint(0, 0)).y(), 20);
        chart->resize(380, 400);
        // Waits for the new layout. The buttons must then be lower than the value, not merely
        // lower than they were.
        QTRY_VERIFY(week->mapTo(chart.get(), QPoint(0, 0)).y() > value->mapTo(chart.get(), QPoint(0, 0)).y());
        // A layout whose contents need more room would hold a window at its minimum width, so a
        // chart that is still 380 px wide shows that the buttons really wrapped.
        QCOMPARE(chart->width(), 380);
    }

    void assetsTableShots()
    {
        QVERIFY(openHome({1200, 900}));
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(40, 40, 40, 40);
        auto *assets = new AssetsTable;
        column->addWidget(assets);
        // Takes up the space left over, so the card keeps its own height at the top of the page.
        column->addStretch(1);
        push(page);
        QTRY_COMPARE(assets->body()->state(), LoadStateView::State::content);
        QVERIFY(!assets->table()->horizontalScrollBar()->isVisible());
        shot(QStringLiteral("assets-table"), 260ms);
        _app->resize(560, 900); // the card is narrower than its table: the table scrolls sideways
        QTRY_VERIFY(assets->table()->horizontalScrollBar()->isVisible());
        // The right edge of column 4 is where the first five columns end: together they keep 560
        // px. With 40 px of margin on each side, a window of 560 px leaves the card 480 px at
        // most, so the table has to scroll and does not squeeze its columns.
        QCOMPARE(assets->table()->columnViewportPosition(4) + assets->table()->columnWidth(4), 560);
        shot(QStringLiteral("assets-table-narrow"), 260ms);
    }
};

TALVIX_TEST(WalletScreensTest);
#include "wallet-screens-test.moc"
