#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

#include <QCoro/QCoroTimer>

#include "fixtures/await.h"
#include "fixtures/test-run.h"
#include "state/submit.h"

#include <chrono>

using namespace std::chrono_literals;

namespace talvix {

namespace {
// A call that answers `result`, after `delay`.
QCoro::Task<ApiResult<int>> answer(ApiResult<int> result, std::chrono::milliseconds delay)
{
    if (delay > 0ms)
        co_await QCoro::sleepFor(delay);
    co_return result;
}

// A look among what shows the effect that finds `found`.
QCoro::Task<Found<int>> lookFor(Found<int> found)
{
    co_return found;
}

ApiFailure failure(ApiFailureKind kind, int status = 0)
{
    return ApiFailure{kind, QStringLiteral("failed %1").arg(status), status};
}

// What a form heard of its send.
struct Heard
{
    int times = 0;
    Settled<int> last;
};
} // namespace

// The rule of one intent, one record, without a service: which outcomes are
// reconciled, and what the form hears of each.
class SubmitTest : public QObject
{
    Q_OBJECT

private:
    int _sends = 0;
    int _looks = 0;
    int _interval = 0;

    Intent<int> intent(ApiResult<int> result, std::chrono::milliseconds delay = 0ms)
    {
        return Intent<int>([this, result, delay] {
            ++_sends;
            return answer(result, delay);
        });
    }

    // Looks for the send and finds `found` (its value, none, or a failure).
    Reconcile<int> reconcile(Found<int> found)
    {
        return {QStringLiteral("order"), [this, found](QDateTime) {
                    ++_looks;
                    return lookFor(found);
                }};
    }

private slots:
    void init()
    {
        _sends = 0;
        _looks = 0;
        _interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }

    void cleanup() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(_interval); }

    void settles_data()
    {
        QTest::addColumn<int>("kind"); // -1: the service took it
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("found"); // -1: not there, -2: what shows the effect could not be had
        QTest::addColumn<int>("looks");
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("replyLost");
        QTest::addColumn<QString>("text");
        using How = Settled<int>::How;
        const auto kind = [](ApiFailureKind k) { return int(k); };
        QTest::newRow("taken") << -1 << 200 << 0 << 0 << int(How::done) << false << "";
        QTest::newRow("refused") << kind(ApiFailureKind::refused) << 400 << 7 << 0 << int(How::refused)
                                 << false << "failed 400";
        QTest::newRow("signed out") << kind(ApiFailureKind::signedOut) << 0 << 7 << 0 << int(How::refused)
                                    << false << "failed 0";
        QTest::newRow("no reply, found")
            << kind(ApiFailureKind::noReply) << 0 << 7 << 1 << int(How::done) << true
            << "The service's answer was lost, but your order went through.";
        QTest::newRow("504, found") << kind(ApiFailureKind::refused) << 504 << 7 << 1 << int(How::done)
                                    << true << "The service's answer was lost, but your order went through.";
        QTest::newRow("an unreadable reply, found")
            << kind(ApiFailureKind::wrongShape) << 201 << 7 << 1 << int(How::done) << true
            << "The service's answer was lost, but your order went through.";
        QTest::newRow("500, not there")
            << kind(ApiFailureKind::refused) << 500 << -1 << 1 << int(How::notSent) << false
            << "Your order did not go through. You can send it again.";
        QTest::newRow("no reply, cannot tell")
            << kind(ApiFailureKind::noReply) << 0 << -2 << 1 << int(How::unsettled) << false
            << "It is not known yet whether your order went through.";
    }

    void settles()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(int, found);
        const ApiResult<int> result = kind < 0 ? ApiResult<int>(7) : failure(ApiFailureKind(kind), status);
        const Found<int> look = found == -2   ? Found<int>(failure(ApiFailureKind::noReply))
                                : found == -1 ? Found<int>(std::optional<int>())
                                              : Found<int>(std::optional<int>(found));
        Submit submit;
        Heard heard;
        QObject form;
        QVERIFY(submit.takes());
        await(submit.send(intent(result), reconcile(look), &form, [&heard](const Settled<int> &settled) {
            ++heard.times;
            heard.last = settled;
        }));
        QCOMPARE(_sends, 1);
        QTEST(_looks, "looks");
        QCOMPARE(heard.times, 1);
        QTEST(int(heard.last.how), "how");
        QTEST(heard.last.replyLost, "replyLost");
        QTEST(heard.last.text, "text");
        if (heard.last.isDone())
            QCOMPARE(heard.last.value, std::optional<int>(7));
        QCOMPARE(submit.isUnsettled(), found == -2 && kind >= 0 && _looks == 1);
    }

    // A record is the send's when it was made since the send began, to the precision of its stamp.
    void madeSinceTheSend_data()
    {
        QTest::addColumn<QDateTime>("time"); // invalid: the record has none
        QTest::addColumn<bool>("made");
        const QDateTime began(QDate(2026, 3, 5), QTime(9, 0, 0, 700), Qt::UTC);
        QTest::newRow("after") << began.addMSecs(50) << true;
        QTest::newRow("just before") << began.addMSecs(-50) << false;
        QTest::newRow("its second, stamped in seconds") << began.addMSecs(-700) << true;
        QTest::newRow("the second before") << began.addMSecs(-1700) << false;
        QTest::newRow("no time") << QDateTime() << false;
    }

    void madeSinceTheSend()
    {
        QFETCH(QDateTime, time);
        const QDateTime began(QDate(2026, 3, 5), QTime(9, 0, 0, 700), Qt::UTC);
        QTEST(madeSince(time.isValid() ? std::optional(time) : std::nullopt, began), "made");
    }

    // While a send is on its way nothing else goes out, and the second click of a
    // double-click neither.
    void oneSendAtATime()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
        Submit submit;
        QObject form;
        int heard = 0;
        const auto count = [&heard](const Settled<int> &) { ++heard; };
        QVERIFY(submit.takes());
        QCoro::Task<> first = submit.send(intent(7, 100ms), reconcile(std::optional<int>()), &form, count);
        QVERIFY(submit.isBusy());
        QVERIFY(!submit.takes());
        await(submit.send(intent(7), reconcile(std::optional<int>()), &form, count));
        await(std::move(first));
        QCOMPARE(_sends, 1);
        QCOMPARE(heard, 1);
        QVERIFY(!submit.takes()); // within a double-click of the send
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        QVERIFY(submit.takes());
    }

    // Work that makes no record runs one at a time: busy meanwhile, an attempt in the meantime does nothing,
    // and the next one after it runs.
    void oneWorkAtATime()
    {
        Submit submit;
        int runs = 0;
        const auto work = [&runs]() -> QCoro::Task<> {
            ++runs;
            co_await QCoro::sleepFor(100ms);
        };
        QCoro::Task<> first = submit.run(work);
        QVERIFY(submit.isBusy());
        await(submit.run(work));
        QCOMPARE(runs, 1);
        await(submit.send(intent(7), reconcile(std::optional<int>()), &submit, [](const Settled<int> &) {}));
        QCOMPARE(_sends, 0);
        await(std::move(first));
        QVERIFY(!submit.isBusy());
        await(submit.run(work));
        QCOMPARE(runs, 2);
    }

    // An outcome that could not be told is looked for again by the next attempt,
    // which sends nothing; a form opened again hears of it.
    void unsettledIsLookedForAgain()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        Submit submit;
        auto form = std::make_unique<QObject>();
        Found<int> look = failure(ApiFailureKind::noReply);
        const Reconcile<int> lookup{QStringLiteral("order"), [this, &look](QDateTime) {
                                        ++_looks;
                                        return lookFor(look);
                                    }};
        int closedHeard = 0;
        await(submit.send(intent(failure(ApiFailureKind::noReply)), lookup, form.get(),
                          [&closedHeard](const Settled<int> &) { ++closedHeard; }));
        QVERIFY(submit.isUnsettled());
        QCOMPARE(closedHeard, 1);
        form.reset(); // the form closed

        look = std::optional<int>(7);
        QObject reopened;
        Heard heard;
        submit.resume<int>(&reopened, [&heard](const Settled<int> &settled) {
            ++heard.times;
            heard.last = settled;
        });
        QTRY_COMPARE(heard.times, 1);
        QVERIFY(heard.last.isDone());
        QVERIFY(heard.last.replyLost);
        QCOMPARE(_looks, 2);
        QCOMPARE(_sends, 1);
        QCOMPARE(closedHeard, 1);
        QCOMPARE(submit.state(), Submit::State::idle);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SubmitTest);

#include "submit-test.moc"
