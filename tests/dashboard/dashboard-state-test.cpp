#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "dashboard-tests.h"
#include "fixtures/await.h"
#include "fixtures/service-fixture.h"
#include "fixtures/test-run.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "services/dashboard/dashboard-state.h"
#include "services/shell/source-mode.h"

using namespace std::chrono_literals;
using namespace talvix;
using standin::Reply;

Q_DECLARE_METATYPE(standin::Reply)

namespace {
const QString kMe = QStringLiteral("/api/3001/user/me");

// A started state once its sources have settled.
bool settled(DashboardState &state)
{
    QSignalSpy sources(&state, &DashboardState::sourcesChanged);
    state.start();
    return sources.wait(3000);
}
} // namespace

// The dashboard's state on its own: which source it shows after a start or a reload of the connections, and
// what it keeps of the profile.
class DashboardStateTest : public QObject, public testing::ServiceFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        _platform.preferences->values.clear();
        SourceMode::set(false);
        signInAfresh();
    }

    void cleanup() { QVERIFY(tearDown()); }

    // The stored source shows again once the connections list it; anything else falls back to the wallets
    // and leaves the preference alone.
    void restoresStoredSource_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("connectionsAnswer");
        QTest::addColumn<QString>("source");
        QTest::newRow("nothing stored") << QString() << true << kOnChain;
        QTest::newRow("the wallets") << kOnChain << true << kOnChain;
        QTest::newRow("a listed connection") << kFutures << true << kFutures;
        QTest::newRow("an unknown connection") << QStringLiteral("gone") << true << kOnChain;
        QTest::newRow("connections not loaded") << kSpot << false << kOnChain;
    }

    void restoresStoredSource()
    {
        QFETCH(QString, stored);
        QFETCH(bool, connectionsAnswer);
        QFETCH(QString, source);
        if (!stored.isNull())
            _platform.preferences->values.insert(kSourceKey, stored);
        if (!connectionsAnswer)
            _service.override("GET", kConnections, Reply::message(500, "down"));
        DashboardState state;
        QVERIFY(settled(state));
        QCOMPARE(state.source(), source);
        QCOMPARE(SourceMode::isExchange(), source != kOnChain);
        QCOMPARE(state.selectedConnection().has_value(), source != kOnChain);
        QCOMPARE(storedSource(), stored);
    }

    // A connection shown that a reload no longer lists gives way to the wallets; a reload that fails keeps
    // the connections and the source.
    void reloadedSources_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("source");
        QTest::newRow("no longer listed") << Reply::json(QJsonArray()) << kOnChain;
        QTest::newRow("refused") << Reply::message(500, "down") << kFutures;
    }

    void reloadedSources()
    {
        QFETCH(Reply, reply);
        DashboardState state;
        QVERIFY(settled(state));
        QSignalSpy chosen(&state, &DashboardState::sourceChosen);
        state.choose(kFutures);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(storedSource(), kFutures);
        QVERIFY(SourceMode::isExchange());

        _service.override("GET", kConnections, reply);
        await(state.loadSources());
        QTEST(state.source(), "source");
        QCOMPARE(SourceMode::isExchange(), state.source() != kOnChain);
        QCOMPARE(storedSource(), kFutures);
    }

    // A reply to an earlier load of the connections that comes after a later one's changes nothing.
    void lateSourcesReply()
    {
        _platform.preferences->values.insert(kSourceKey, kFutures);
        DashboardState state;
        _service.override("GET", kConnections, Reply{.body = R"({"data":[]})", .delay = 300ms});
        state.start();
        QTRY_COMPARE(_service.requestsTo(kConnections).size(), 1);
        _service.clearOverrides();
        await(state.loadSources());
        QCOMPARE(state.source(), kFutures);
        QSignalSpy sources(&state, &DashboardState::sourcesChanged);
        QTest::qWait(500);
        QCOMPARE(sources.size(), 0);
        QCOMPARE(state.connections().size(), 2);
        QCOMPARE(state.source(), kFutures);
        QVERIFY(SourceMode::isExchange());
    }

    // A reload of the profile that is refused drops it; one without a reply keeps the profile shown.
    void profileReload_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("kept");
        QTest::newRow("refused") << true << false;
        QTest::newRow("no reply") << false << true;
    }

    void profileReload()
    {
        QFETCH(bool, refused);
        DashboardState state;
        state.start();
        QTRY_VERIFY_WITH_TIMEOUT(state.profile().has_value(), 30000);
        QCOMPARE(state.profile()->username, QStringLiteral("demo"));

        if (refused)
            _service.override("GET", kMe, Reply::message(500, "down"));
        else
            _service.override("GET", kMe, Reply{.dropped = true});
        state.start();
        QTRY_VERIFY(_service.requestsTo(kMe).size() >= 2);
        if (refused) {
            QTRY_VERIFY_WITH_TIMEOUT(!state.profile().has_value(), 30000);
            return;
        }
        // Nothing tells that a load without a reply has ended: give it time to clear what it should not.
        QTest::qWait(200);
        QTEST(state.profile().has_value(), "kept");
    }
};

TALVIX_TEST(DashboardStateTest);
#include "dashboard-state-test.moc"
