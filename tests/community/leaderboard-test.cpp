#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "fixtures/accessibility.h"
#include "fixtures/await.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/shots.h"
#include "fixtures/test-run.h"
#include "screens/community/leaderboard-screen.h"
#include "screens/community/trader-profile-screen.h"
#include "screens/shell/home-shell.h"
#include "services/shell/theme-controller.h"
#include "stand-in.h"
#include "state/api-config.h"
#include "trading-app.h"
#include "widgets/accessible-alerts.h"
#include "widgets/load-state-view.h"
#include "widgets/text-view.h"

#include <memory>

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

namespace {
const QString kBoardPath = QStringLiteral("/api/3006/exchange/leaderboard");

QJsonObject entryJson(const QString &username, qint64 rank, double pnl, double percent)
{
    return {{"rank", rank},          {"username", username}, {"avatar", ""},  {"pnl", pnl},
            {"pnlPercent", percent}, {"profitDays", 12},     {"lossDays", 5}, {"tradedDays", 17}};
}

Reply board(const QJsonArray &entries, std::chrono::milliseconds delay = {})
{
    Reply reply = Reply::json(QJsonObject{{"entries", entries}});
    reply.delay = delay;
    return reply;
}

QStringList names(const std::optional<QList<LeaderboardEntry>> &rows)
{
    QStringList found;
    for (const LeaderboardEntry &entry : rows.value_or(QList<LeaderboardEntry>()))
        found << entry.username;
    return found;
}
} // namespace

class LeaderboardTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    LeaderboardScreen *_screen = nullptr;

    QList<RecordedRequest> loads() const { return _service.requestsTo(kBoardPath); }
    // A leaderboard on a page of its own, once its first load is over.
    LeaderboardScreen *openBoard()
    {
        openWindow({1100, 860}, SnackBars::shown);
        _screen = new LeaderboardScreen;
        showPage(_screen, _window->size());
        if (!testing::waitFor([this] { return _screen->body()->state() != LoadStateView::State::loading; }))
            return nullptr;
        return _screen;
    }
    QWidget *row(int index) const { return _screen->findChildren<QWidget *>("leaderboardRow").value(index); }
    static QString text(QWidget *in, const QString &name) { return in->findChild<TextView *>(name)->text(); }

private slots:
    void init() { signInAfresh(); }

    void cleanup()
    {
        _screen = nullptr;
        QVERIFY(tearDown());
        await(ThemeController::setDark(true));
    }

    // The leaderboard tab ranks the demo traders over 30 days, in the service's order; a window segment
    // loads that window, the window already chosen does nothing.
    void tabAndWindows()
    {
        QVERIFY(openHome({1280, 860}));
        _shell->select(Tab::leaderboard);
        QTRY_VERIFY(_screen = _app->findChild<LeaderboardScreen *>());
        QTRY_VERIFY(_screen->rows());
        QCOMPARE(loads().first().query.queryItemValue("days"), QString("30"));
        QVERIFY(_screen->rows()->size() >= 11);
        QCOMPARE(_screen->rows()->first().rank, 1);
        QVERIFY(!_screen->rows()->first().avatar.isEmpty());
        for (const bool dark : {true, false}) {
            await(ThemeController::setDark(dark));
            QTest::qWait(700); // the rows' entrance
            testing::saveShot(_app.get(), dark ? QStringLiteral("leaderboard-dark")
                                               : QStringLiteral("leaderboard-light"));
        }

        auto *seven = _screen->findChild<QAbstractButton *>("range-7");
        QVERIFY(seven);
        QTest::mouseClick(seven, Qt::LeftButton);
        QCOMPARE(_screen->window(), 7);
        QVERIFY(!_screen->rows());
        QTRY_VERIFY(_screen->rows());
        QCOMPARE(loads().size(), 2);
        QCOMPARE(loads().last().query.queryItemValue("days"), QString("7"));
        QTest::mouseClick(seven, Qt::LeftButton);
        QVERIFY(_screen->rows());
        QCOMPARE(loads().size(), 2);

        // A row opens that trader's profile for the window shown.
        const QString first = _screen->rows()->first().username;
        QTest::mouseClick(_screen->findChildren<QWidget *>("leaderboardRow").first(), Qt::LeftButton);
        QTRY_VERIFY(_app->findChild<TraderProfileScreen *>());
        auto *profile = _app->findChild<TraderProfileScreen *>();
        QTRY_VERIFY(profile->profile());
        QCOMPARE(profile->profile()->username, first);
        QCOMPARE(profile->findChild<TextView *>("profileSubtitle")->text(), QString("Last 7 days overview"));
    }

    // What a row reads: the medal of the first three (also of a rank the service left out), the day counts
    // and the result with the sign of the result.
    void rowTexts()
    {
        _service.override("GET", kBoardPath,
                          board({entryJson("zero", 0, 0, 0), entryJson("loser", 4, -12.5, 3.1)}));
        QVERIFY(openBoard());
        QWidget *zero = row(0);
        QCOMPARE(text(zero, "rankText"), QString("#0"));
        QCOMPARE(LeaderboardScreen::medalColour(0), std::optional<QColor>(QColor(0xCD8A4E)));
        QCOMPARE(text(zero, "traderPnl"), QString("+$0.00"));
        QCOMPARE(text(zero, "traderDays"), QString("12W · 5L · 17 days"));
        QWidget *loser = row(1);
        QCOMPARE(text(loser, "traderPnl"), QString("-$12.50"));
        QCOMPARE(text(loser, "traderPnlPercent"), QString("-3.10%"));
        // Each row is one button to a screen reader, named by the trader, its figures in the description.
        const testing::AccessibleNode read = testing::findAccessible(
            _screen, [](const testing::AccessibleNode &node) { return node.name == "loser"; });
        QCOMPARE(read.role, QAccessible::Button);
        QCOMPARE(read.description, QString("Rank 4, -$12.50, -3.10%, 12W · 5L · 17 days"));
        const testing::AccessibleNode seven = testing::findAccessible(
            _screen, [](const testing::AccessibleNode &node) { return node.name == "7D"; });
        QVERIFY(seven.object);
        QVERIFY(!seven.state.checked);
        QVERIFY(!LeaderboardScreen::medalColour(4));
    }

    // A refresh updates the rows by trader: the focus stays on its trader's row wherever that row goes, and
    // passes to the row taking its place when its trader left the board.
    void refreshKeepsTheFocus_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<QString>("after");
        QTest::newRow("same rows") << "deltahedge" << QStringList{"alpha", "beta", "deltahedge"}
                                   << "deltahedge";
        QTest::newRow("reordered") << "deltahedge" << QStringList{"deltahedge", "alpha", "beta"}
                                   << "deltahedge";
        QTest::newRow("focused row gone") << "beta" << QStringList{"alpha", "deltahedge"} << "deltahedge";
        QTest::newRow("last row gone") << "deltahedge" << QStringList{"alpha", "beta"} << "beta";
    }

    void refreshKeepsTheFocus()
    {
        QFETCH(QString, focused);
        QFETCH(QStringList, next);
        QFETCH(QString, after);
        const auto boardOf = [](const QStringList &traders) {
            QJsonArray entries;
            for (qsizetype i = 0; i < traders.size(); ++i)
                entries << entryJson(traders.at(i), i + 1, 100.0 - double(i), 1);
            return board(entries);
        };
        _service.override("GET", kBoardPath, boardOf({"alpha", "beta", "deltahedge"}));
        QVERIFY(openBoard());
        const auto tileOf = [this](const QString &trader) {
            for (QWidget *tile : _screen->findChildren<QWidget *>("leaderboardRow")) {
                if (tile->accessibleName() == trader)
                    return tile;
            }
            return static_cast<QWidget *>(nullptr);
        };
        QWidget *tile = tileOf(focused);
        tile->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tile->hasFocus());
        const QPointer<QWidget> kept = tileOf(after);

        _service.override("GET", kBoardPath, boardOf(next));
        await(_screen->load());
        QCOMPARE(names(_screen->rows()), next);
        QTRY_VERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), after);
        QCOMPARE(QApplication::focusWidget(), kept.data()); // the same row, not one made anew
        QCOMPARE(text(kept, "rankText"), QStringLiteral("#%1").arg(next.indexOf(after) + 1));
    }

    // Of overlapping loads only the one for the window chosen last applies: a late answer for the window
    // left behind is dropped.
    void lateWindowDropped()
    {
        _service.override("GET", kBoardPath, [](const RecordedRequest &request) {
            if (request.query.queryItemValue("days") == "30")
                return board({entryJson("slow_thirty", 1, 10, 1)}, 300ms);
            return board({entryJson("fast_seven", 1, 20, 2)});
        });
        openWindow({1100, 860}, SnackBars::shown);
        _screen = new LeaderboardScreen; // its own load asks for 30 days
        showPage(_screen, _window->size());
        QCoro::Task<> stale = _screen->load();
        _screen->setWindow(7);
        await(std::move(stale));
        QTRY_COMPARE(names(_screen->rows()), QStringList{"fast_seven"});
        QTRY_COMPARE(loads().size(), 3);
        QCOMPARE(names(_screen->rows()), QStringList{"fast_seven"});
    }

    // Rows once shown stay through a failed reload; before any rows a failure shows its text and "Retry",
    // and an empty list is no error.
    void failuresAndEmpty()
    {
        _service.override("GET", kBoardPath, Reply::message(503, "Rankings are being rebuilt."));
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        QVERIFY(openBoard());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::error);
        QCOMPARE(_screen->body()->message(), QString("Rankings are being rebuilt."));
        QCOMPARE(alerts.size(), 1);
        QCOMPARE(alerts.at(0).at(1).toString(), QString("Rankings are being rebuilt."));

        _service.override("GET", kBoardPath, board({}));
        QTest::mouseClick(_screen->findChild<QAbstractButton *>("retryButton"), Qt::LeftButton);
        QCOMPARE(_screen->body()->state(), LoadStateView::State::error); // until the answer comes
        QTRY_COMPARE(_screen->body()->state(), LoadStateView::State::empty);
        QCOMPARE(_screen->body()->message(),
                 QString("No trading history yet.\nConnect an exchange and the rankings will appear here."));

        _service.override("GET", kBoardPath, board({entryJson("quantqueen", 1, 10, 1)}));
        await(_screen->load());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::content);
        _service.override("GET", kBoardPath, Reply::message(500, "Down"));
        await(_screen->load());
        QCOMPARE(_screen->body()->state(), LoadStateView::State::content);
        QCOMPARE(names(_screen->rows()), QStringList{"quantqueen"});
    }
};

} // namespace talvix

TALVIX_TEST(talvix::LeaderboardTest);

#include "leaderboard-test.moc"
