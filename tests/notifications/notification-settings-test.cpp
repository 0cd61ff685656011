#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "alert-prefs-replies.h"
#include "fixtures/screen-fixture.h"
#include "fixtures/test-run.h"
#include "screens/notifications/alert-prefs-builder.h"
#include "screens/notifications/notification-settings-screen.h"
#include "stand-in.h"
#include "widgets/accessible-alerts.h"
#include "widgets/load-state-view.h"
#include "widgets/switch-button.h"

using namespace std::chrono_literals;

namespace talvix {

using standin::RecordedRequest;
using standin::Reply;

// The notification settings page: its milestone step and the loads of the preferences behind it.
class NotificationSettingsTest : public QObject, public testing::ScreenFixture
{
    Q_OBJECT

private:
    template <typename T = QWidget> T *find(const QString &name) const { return findShown<T>(name); }
    QString text(const QString &name) const { return shownText(name); }

    // The page's builder, once its load is over.
    AlertPrefsBuilder *openPrefs(AlertPrefsPage *page)
    {
        // The builder is taken before the page is shown, because the wait polls it. Null means
        // that showPage returned false, so callers check the result before using it.
        AlertPrefsBuilder *builder = page->builder();
        return showPage(page, {900, 800}, [builder] { return !builder->isLoading(); }) ? builder : nullptr;
    }

private slots:
    void init() { signInAfresh(); }

    void cleanup() { QVERIFY(tearDown()); }

    void prefsLoadFails()
    {
        // The reply has a status and no message, so the text expected below is the page's own.
        _service.override("GET", kPrefsPath, Reply{.status = 500});
        // A spy records only what is emitted after it is attached, so it has to be there before
        // the page opens and its load fails.
        QSignalSpy alerts(&AccessibleAlerts::instance(), &AccessibleAlerts::announced);
        AlertPrefsBuilder *builder = openPrefs(new NotificationSettingsScreen);
        QVERIFY(builder);
        auto *body = find<LoadStateView>(QStringLiteral("alertPrefsBody"));
        QCOMPARE(body->state(), LoadStateView::State::error);
        QCOMPARE(body->message(), QStringLiteral("Could not load your settings."));
        QCOMPARE(alerts.size(), 1); // the page's text only, not the call's as well
        // Argument 0 of the signal is the widget, argument 1 the text.
        QCOMPARE(alerts.at(0).at(1).toString(), QStringLiteral("Could not load your settings."));
        // Without this the retry would meet the 500 again.
        _service.clearOverrides();
        emit body->retry();
        // Nothing returns to the event loop between the signal and these two checks, so the retry
        // has to start the load and change the state within the signal itself. Only the outcome is
        // waited for.
        QVERIFY(builder->isLoading());
        QCOMPARE(body->state(), LoadStateView::State::loading);
        QTRY_COMPARE(body->state(), LoadStateView::State::content);
    }

    void milestoneStep_data()
    {
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("minus");
        QTest::addColumn<double>("plus");
        // Both ends hold: down from 1 stays 1, and in the last row up from 50 stays 50.
        QTest::newRow("1") << 1.0 << 1.0 << 2.0;
        QTest::newRow("4") << 4.0 << 3.0 << 5.0;
        // The stride changes at 5: down goes by 1 to 4, up by 5 to 10.
        QTest::newRow("5") << 5.0 << 4.0 << 10.0;
        QTest::newRow("10") << 10.0 << 5.0 << 15.0;
        // A value between the multiples of 5 keeps its offset, 7 - 5 = 2 and 7 + 5 = 12, and is
        // not pulled to 5 or 10.
        QTest::newRow("off the grid") << 7.0 << 2.0 << 12.0;
        QTest::newRow("2.5") << 2.5 << 1.5 << 3.5;
        QTest::newRow("50") << 50.0 << 45.0 << 50.0;
    }

    void milestoneStep()
    {
        QFETCH(double, step);
        // The first argument is the direction, -1 or 1, not an amount; the stride follows from the
        // value.
        QTEST(NotificationSettingsScreen::step(-1, step), "minus");
        QTEST(NotificationSettingsScreen::step(1, step), "plus");
    }

    // The step row shows only with the milestones on, at once; 2.5 from the service reads as 3, and the
    // plus button saves 3.5, read as 4.
    void milestonePage()
    {
        _service.override("GET", kPrefsPath, Reply::json(prefsJson(true, 3, false, 2.5)));
        // The service echoes each body, and the delay keeps a save under way long enough for
        // pendingSaves() to be seen at 1.
        _service.override("PUT", kPrefsPath, [](const RecordedRequest &r) {
            Reply reply = Reply::json(r.body);
            reply.delay = 300ms;
            return reply;
        });
        AlertPrefsBuilder *builder = openPrefs(new NotificationSettingsScreen);
        QVERIFY(builder);
        QVERIFY(!find<QWidget>(QStringLiteral("pnlStepRow")));
        QTest::mouseClick(find<QWidget>(QStringLiteral("pnlMovesRow"))->findChild<SwitchButton *>(),
                          Qt::LeftButton);
        QVERIFY(find<QWidget>(QStringLiteral("pnlStepRow")));
        QCOMPARE(builder->pendingSaves(), 1);
        QCOMPARE(text(QStringLiteral("pnlStepCaption")), QStringLiteral("Alert every ±3% on margin"));
        QCOMPARE(text(QStringLiteral("pnlStepValue")), QStringLiteral("3%"));
        // The step is taken from the stored 2.5, not from the 3 on show. Both would then read as
        // 4%, so only the saved body, 3.5 and not 4, tells them apart.
        click(QStringLiteral("stepPlus"));
        QCOMPARE(text(QStringLiteral("pnlStepValue")), QStringLiteral("4%"));
        QTRY_COMPARE(builder->pendingSaves(), 0);
        // Asked by path alone, the list holds the GET as well as the PUTs.
        const QList<RecordedRequest> puts = _service.requestsTo(kPrefsPath);
        QCOMPARE(puts.size(), 3); // the load and two saves
        const QJsonObject last = puts.last().body.toObject();
        QCOMPARE(last.value(QStringLiteral("pnlStepPct")).toDouble(), 3.5);
        QCOMPARE(last.value(QStringLiteral("pnlMoves")).toBool(), true);
        // The break-even members go back as they came.
        QCOMPARE(last.value(QStringLiteral("breakevenTriggerPct")).toDouble(), 3.0);
        QCOMPARE(last.value(QStringLiteral("autoBreakeven")).toBool(), true);
        shot(QStringLiteral("notification-settings"), 900ms);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::NotificationSettingsTest);
#include "notification-settings-test.moc"
