#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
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
ApiFailure failure(ApiFailureKind kind, int status = 0)
{
    return ApiFailure{kind, QStringLiteral("failed %1").arg(status), status};
}

// A call that answers `result`, after `delay`.
QCoro::Task<ApiResult<int>> answer(ApiResult<int> result, std::chrono::milliseconds delay)
{
    if (delay > 0ms)
        co_await QCoro::sleepFor(delay);
    co_return result;
}

QCoro::Task<Looked<int>> give(Looked<int> looked)
{
    co_return looked;
}

// What a form heard of its send.
struct Heard
{
    int times = 0;
    Settled<int> last;
};

// A record the fake service holds: its key and the figure it holds.
struct Record
{
    QString key;
    int figure = 0;
};
} // namespace

// The rule of one intent, one record, without a service: what shows a send's effect is read just before it
// and again after a lost reply, and only what that proves ends it.
class SubmitTest : public QObject
{
    Q_OBJECT

private:
    int _sends = 0;
    int _looks = 0;
    int _refreshes = 0;
    int _interval = 0;
    QList<Record> _records;  // what shows the effect
    QSet<int> _failingLooks; // the looks, counted from 1, for which what shows the effect cannot be had
    std::optional<QString> _overtaken;
    bool _unclear = false;
    Extent _extent = Extent::whole; // how much of what shows the effect a look reads

    // A send of the figure 7 that answers `result`; `does` when the service makes its record.
    Intent<int> intent(ApiResult<int> result, bool does = false, std::chrono::milliseconds delay = 0ms)
    {
        return Intent<int>([this, result, does, delay] {
            ++_sends;
            if (does)
                _records.append({QStringLiteral("r%1").arg(_records.size() + 1), 7});
            return answer(result, delay);
        });
    }

    Looked<int> lookNow()
    {
        if (_failingLooks.contains(++_looks))
            return failure(ApiFailureKind::noReply);
        Look<int> look;
        for (const Record &record : std::as_const(_records)) {
            look.keys.insert(record.key);
            if (record.figure == 7)
                look.matching.append({record.key, record.figure});
        }
        look.overtaken = _overtaken;
        look.unclear = _unclear;
        look.extent = _extent;
        return look;
    }

    Reconcile<int> reconcile(Absence absence = Absence::proves, Effect effect = Effect::newRecord)
    {
        Reconcile<int> r;
        r.what = QStringLiteral("order");
        r.look = [this] { return give(lookNow()); };
        r.absence = absence;
        r.effect = effect;
        r.record = QStringLiteral("other"); // a change is of the record every case holds
        r.lookAt = QStringLiteral("Check the orders.");
        r.risk = QStringLiteral("If the first order went through, this places 7 a second time.");
        r.refresh = [this]() -> QCoro::Task<> {
            ++_refreshes;
            co_return;
        };
        r.sent = QJsonObject{{QStringLiteral("figure"), 7}};
        return r;
    }

    // Sends once through `submit` and gives what the form heard.
    Heard sendOnce(Submit &submit, Intent<int> sending, const Reconcile<int> &lookup)
    {
        Heard heard;
        QObject form;
        await(submit.send(std::move(sending), lookup, &form, [&heard](const Settled<int> &settled) {
            ++heard.times;
            heard.last = settled;
        }));
        return heard;
    }

private slots:
    void init()
    {
        _sends = 0;
        _looks = 0;
        _refreshes = 0;
        _records.clear();
        _failingLooks.clear();
        _overtaken.reset();
        _unclear = false;
        _extent = Extent::whole;
        _interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }

    void cleanup() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(_interval); }

    // What each answer and each look after a lost reply proves.
    void settles_data()
    {
        QTest::addColumn<int>("kind"); // -1: the service took it
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("does");       // the service made the record
        QTest::addColumn<bool>("twinBefore"); // a record of the same figures was there before the send
        QTest::addColumn<int>("failingLook"); // 0 none, 1 the look before the send, 2 the one after
        QTest::addColumn<Absence>("absence");
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<int>("looks");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("text");
        using How = Settled<int>::How;
        const auto kind = [](ApiFailureKind k) { return int(k); };
        const int noReply = kind(ApiFailureKind::noReply);
        const QString lost = QStringLiteral("The service's answer was lost, but your order went through.");
        const QString notSent = QStringLiteral("Your order did not go through. You can send it again.");
        const QString unknown =
            QStringLiteral("It is not known yet whether your order went through. Check the orders.");
        const Absence proves = Absence::proves;
        const Effect made = Effect::newRecord;
        QTest::newRow("taken") << -1 << 200 << true << false << 0 << proves << made << 1 << int(How::done)
                               << "";
        QTest::newRow("refused") << kind(ApiFailureKind::refused) << 400 << false << false << 0 << proves
                                 << made << 1 << int(How::refused) << "failed 400";
        QTest::newRow("signed out") << kind(ApiFailureKind::signedOut) << 0 << false << false << 0 << proves
                                    << made << 1 << int(How::refused) << "failed 0";
        QTest::newRow("no reply, made")
            << noReply << 0 << true << false << 0 << proves << made << 2 << int(How::done) << lost;
        QTest::newRow("504, made") << kind(ApiFailureKind::refused) << 504 << true << false << 0 << proves
                                   << made << 2 << int(How::done) << lost;
        QTest::newRow("an unreadable reply, made") << kind(ApiFailureKind::wrongShape) << 201 << true << false
                                                   << 0 << proves << made << 2 << int(How::done) << lost;
        QTest::newRow("made beside its twin")
            << noReply << 0 << true << true << 0 << proves << made << 2 << int(How::done) << lost;
        QTest::newRow("500, not there") << kind(ApiFailureKind::refused) << 500 << false << false << 0
                                        << proves << made << 2 << int(How::notSent) << notSent;
        QTest::newRow("not made, only its twin there")
            << noReply << 0 << false << true << 0 << proves << made << 2 << int(How::notSent) << notSent;
        QTest::newRow("not there where it shows late")
            << noReply << 0 << false << false << 0 << Absence::provesNothing << made << 2
            << int(How::unsettled) << unknown;
        QTest::newRow("the look after fails")
            << noReply << 0 << true << false << 2 << proves << made << 2 << int(How::unsettled) << unknown;
        QTest::newRow("made, but nothing was read before")
            << noReply << 0 << true << false << 1 << proves << made << 2 << int(How::unsettled) << unknown;
        // What was there before tells nothing of a change: it is not read.
        QTest::newRow("a change held")
            << noReply << 0 << false << true << 0 << proves << Effect::state << 1 << int(How::done) << lost;
        QTest::newRow("a change not held") << noReply << 0 << false << false << 0 << proves << Effect::state
                                           << 1 << int(How::notSent) << notSent;
    }

    void settles()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(bool, does);
        QFETCH(bool, twinBefore);
        QFETCH(int, failingLook);
        QFETCH(Absence, absence);
        QFETCH(Effect, effect);
        if (twinBefore)
            _records.append({QStringLiteral("twin"), 7});
        _records.append({QStringLiteral("other"), 3});
        _failingLooks << failingLook;
        const ApiResult<int> result = kind < 0 ? ApiResult<int>(7) : failure(ApiFailureKind(kind), status);
        Submit submit;
        const Heard heard = sendOnce(submit, intent(result, does), reconcile(absence, effect));
        QCOMPARE(_sends, 1);
        QTEST(_looks, "looks");
        QCOMPARE(heard.times, 1);
        QTEST(int(heard.last.how), "how");
        QTEST(heard.last.text, "text");
        QCOMPARE(heard.last.replyLost, heard.last.isDone() && kind >= 0);
        if (heard.last.isDone())
            QCOMPARE(heard.last.value, std::optional<int>(7));
        QCOMPARE(submit.isUnsettled(), heard.last.how == Settled<int>::How::unsettled);
    }

    // A send that moves money is told it did not go through only from proof: no record of it where records
    // show at once leaves its outcome unknown, and so does a record of the same figures that was there
    // before it (another's); only one new since the send proves it done. While unknown, "Check again" asks
    // before sending anew, naming the amount.
    void movingMoneyNotSentOnlyOnProof_data()
    {
        QTest::addColumn<bool>("does");
        QTest::addColumn<bool>("twinBefore");
        QTest::addColumn<int>("how");
        QTest::newRow("not there") << false << false << int(Settled<int>::How::unsettled);
        QTest::newRow("only its twin there") << false << true << int(Settled<int>::How::unsettled);
        QTest::newRow("made") << true << false << int(Settled<int>::How::done);
        QTest::newRow("made beside its twin") << true << true << int(Settled<int>::How::done);
    }

    void movingMoneyNotSentOnlyOnProof()
    {
        QFETCH(bool, does);
        QFETCH(bool, twinBefore);
        if (twinBefore)
            _records.append({QStringLiteral("twin"), 7});
        _records.append({QStringLiteral("other"), 3});
        Reconcile<int> moving = reconcile();
        moving.kind = QStringLiteral("order");
        Submit submit;
        const Heard heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply), does), moving);
        QTEST(int(heard.last.how), "how");
        QCOMPARE(submit.isUnsettled(), !does);
        if (does)
            return;
        QList<Submit::Question> asked;
        QObject owner;
        submit.setAsker(&owner, [&asked](Submit::Question question) -> QCoro::Task<bool> {
            asked << question;
            co_return false;
        });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        const SubmitAttempt again = await(submit.takes());
        QVERIFY(!again);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().text.contains(QStringLiteral("places 7 a second time")));
        QVERIFY(submit.isUnsettled());
        QCOMPARE(_sends, 1);
    }

    // No record holding what was sent proves the send not done only where the look read all that must show
    // it: a whole list, the first page of a list newest first that still holds a record from before the send,
    // or, for a change, the record changed itself.
    void absenceProvesOnlyWhereTheRecordMustShow_data()
    {
        QTest::addColumn<Effect>("effect");
        QTest::addColumn<Extent>("extent");
        QTest::addColumn<QStringList>("before"); // key=figure of each record there before the send
        QTest::addColumn<QStringList>("after");  // and after it
        QTest::addColumn<int>("how");
        using How = Settled<int>::How;
        const Effect made = Effect::newRecord;
        const Effect change = Effect::state;
        const int notSent = int(How::notSent);
        const int unknown = int(How::unsettled);
        const int done = int(How::done);
        QTest::newRow("a whole list without it")
            << made << Extent::whole << QStringList{"a=3"} << QStringList{"a=3"} << notSent;
        QTest::newRow("a page of a longer list without it")
            << made << Extent::part << QStringList{"a=3"} << QStringList{"a=3"} << unknown;
        QTest::newRow("a page of a longer list with it")
            << made << Extent::part << QStringList{"a=3"} << QStringList{"new=7", "a=3"} << done;
        QTest::newRow("newest first, one from before on it")
            << made << Extent::newestFirst << QStringList{"a=3"} << QStringList{"b=3", "a=3"} << notSent;
        QTest::newRow("newest first, only newer ones on it")
            << made << Extent::newestFirst << QStringList{"a=3"} << QStringList{"b=3"} << unknown;
        QTest::newRow("a change, its record seen without it")
            << change << Extent::part << QStringList{} << QStringList{"other=3"} << notSent;
        QTest::newRow("a change, its record not seen")
            << change << Extent::whole << QStringList{} << QStringList{"a=3"} << unknown;
        QTest::newRow("a change, its record seen with it")
            << change << Extent::part << QStringList{} << QStringList{"other=7"} << done;
    }

    void absenceProvesOnlyWhereTheRecordMustShow()
    {
        QFETCH(Effect, effect);
        QFETCH(Extent, extent);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        const auto records = [](const QStringList &list) {
            QList<Record> held;
            for (const QString &each : list)
                held.append(
                    {each.section(QLatin1Char('='), 0, 0), each.section(QLatin1Char('='), 1).toInt()});
            return held;
        };
        _records = records(before);
        _extent = extent;
        const QList<Record> shown = records(after);
        Intent<int> sending([this, shown] {
            ++_sends;
            _records = shown;
            return answer(failure(ApiFailureKind::noReply), 0ms);
        });
        Submit submit;
        const Heard heard = sendOnce(submit, std::move(sending), reconcile(Absence::proves, effect));
        QTEST(int(heard.last.how), "how");
        QCOMPARE(_sends, 1);
    }

    // A look can see that the send can no longer have its effect, or that what it saw tells nothing.
    void overtakenOrUnclear()
    {
        Submit submit;
        _overtaken = QStringLiteral("Your order was filled before it could be canceled.");
        Heard heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply)), reconcile());
        QCOMPARE(heard.last.how, Settled<int>::How::overtaken);
        QCOMPARE(heard.last.text, *_overtaken);
        QVERIFY(!submit.isUnsettled());

        _overtaken.reset();
        _unclear = true;
        _records.append({QStringLiteral("held"), 7});
        heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply)),
                         reconcile(Absence::proves, Effect::state));
        QCOMPARE(heard.last.how, Settled<int>::How::unsettled);
    }

    // The figures the service keeps: what it rounded to them is the same figure.
    void samePlaces_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<int>("places");
        QTest::addColumn<bool>("same");
        QTest::newRow("rounded down") << 0.0012345 << 0.001 << 3 << true;
        QTest::newRow("rounded up") << 0.00151 << 0.002 << 3 << true;
        QTest::newRow("another figure") << 0.0016 << 0.001 << 3 << false;
        QTest::newRow("a price to cents") << 64123.456 << 64123.46 << 2 << true;
        QTest::newRow("decimal texts") << 0.1 + 0.2 << 0.3 << 8 << true;
        QTest::newRow("not a number") << qQNaN() << 1.0 << 2 << false;
    }

    void samePlaces()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(int, places);
        QTEST(sameAtPlaces(a, b, places), "same");
        QCOMPARE(placesOf(QStringLiteral("1.2500")), 4);
        QCOMPARE(placesOf(QStringLiteral("12")), 0);
    }

    // While a send is on its way nothing else goes out, and the second click of a double-click neither.
    void oneSendAtATime()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(5000);
        Submit submit;
        QObject form;
        int heard = 0;
        const auto count = [&heard](const Settled<int> &) { ++heard; };
        QVERIFY(await(submit.takes()));
        QCoro::Task<> first = submit.send(intent(7, true, 100ms), reconcile(), &form, count);
        QVERIFY(submit.isBusy());
        QVERIFY(!await(submit.takes()));
        await(submit.send(intent(7), reconcile(), &form, count));
        await(std::move(first));
        QCOMPARE(_sends, 1);
        QCOMPARE(heard, 1);
        QVERIFY(!await(submit.takes())); // within a double-click of the send
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        QVERIFY(await(submit.takes()));
    }

    // An attempt runs until its send starts or it ends (a confirmation cancelled): meanwhile no other is
    // taken, however quick or slow the presses. A view opened again takes attempts of its own.
    void oneAttemptAtATime()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        Submit submit;
        QObject form;
        SubmitAttempt confirming = await(submit.takes());
        QVERIFY(confirming);
        QVERIFY(!await(submit.takes()));
        QVERIFY(!await(submit.takes()));
        confirming = SubmitAttempt(); // cancelled
        SubmitAttempt confirmed = await(submit.takes());
        QVERIFY(confirmed);
        QVERIFY(!await(submit.takes()));
        await(submit.send(intent(7), reconcile(), &form, [](const Settled<int> &) {}));
        QCOMPARE(_sends, 1);
        QVERIFY(await(submit.takes())); // its send has ended

        // A confirmation answered no ends its attempt at once, before the attempt itself is left.
        SubmitAttempt answered = await(submit.takes());
        QVERIFY(answered);
        const std::function<void()> no = answered.ending();
        no();
        SubmitAttempt next = await(submit.takes());
        QVERIFY(next);
        answered = SubmitAttempt();
        no();
        QVERIFY(!await(submit.takes())); // the next one runs on
        next = SubmitAttempt();

        SubmitAttempt left = await(submit.takes()); // of a view that went while it asked
        QVERIFY(left);
        submit.resume<int>(&form, [](const Settled<int> &) {});
        QVERIFY(await(submit.takes()));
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
        await(submit.send(intent(7), reconcile(), &submit, [](const Settled<int> &) {}));
        QCOMPARE(_sends, 0);
        await(std::move(first));
        QVERIFY(!submit.isBusy());
        await(submit.run(work));
        QCOMPARE(runs, 2);
    }

    // An attempt while the outcome is unknown looks again after the action's refresh ("Check again"), and
    // while that still cannot tell it asks, naming the risk; only a yes sends anew. A record of the same
    // figures that shows up after the second went may be the first send's: it takes one more to prove it.
    void checkAgainThenAsk()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        Submit submit;
        QObject form;
        QList<Submit::Question> asked;
        bool yes = false;
        submit.setAsker(&form, [&asked, &yes](Submit::Question question) -> QCoro::Task<bool> {
            asked << question;
            co_return yes;
        });
        const Reconcile<int> late = reconcile(Absence::provesNothing);
        Heard heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply)), late);
        QVERIFY(submit.isUnsettled());

        QVERIFY(!await(submit.takes()));
        QCOMPARE(_refreshes, 1);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text,
                 QStringLiteral("It is not known yet whether your order went through. Check "
                                "the orders. If the first order went through, this places 7 a "
                                "second time."));
        QVERIFY(submit.isUnsettled());

        yes = true;
        QVERIFY(await(submit.takes()));
        QCOMPARE(submit.state(), Submit::State::idle);

        // A record of its figures lands while the second is on its way, which is lost: it may be the first's.
        heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply), true), late);
        QCOMPARE(heard.last.how, Settled<int>::How::unsettled);
        // Two new ones prove both; the form has gone, so the app is told.
        QSignalSpy told(&Submit::outcomes(), &SubmitOutcomes::told);
        _records.append({QStringLiteral("second"), 7});
        QVERIFY(!await(submit.takes()));
        QCOMPARE(submit.state(), Submit::State::idle);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(),
                 QStringLiteral("The service's answer was lost, but your order went through."));
        QCOMPARE(_sends, 2);
    }

    // The earlier send's record lands while the user is asked: the next send's look before it accounts for
    // it, so one new record then proves the next one.
    void earlierSendLandsWhileAsked()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        Submit submit;
        QObject form;
        submit.setAsker(&form, [this](Submit::Question) -> QCoro::Task<bool> {
            _records.append({QStringLiteral("first"), 7});
            co_return true;
        });
        const Reconcile<int> late = reconcile(Absence::provesNothing);
        Heard heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply)), late);
        QVERIFY(await(submit.takes()));
        heard = sendOnce(submit, intent(failure(ApiFailureKind::noReply)), late);
        QCOMPARE(heard.last.how, Settled<int>::How::unsettled);
        _records.append({QStringLiteral("second"), 7});
        QVERIFY(!await(submit.takes()));
        QCOMPARE(submit.state(), Submit::State::idle);
    }

    // An outcome a form closed before it was known is told to the app; a form opened again hears of one
    // still unknown, looked for again at once.
    void outlivesItsForm()
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);
        Submit submit;
        QSignalSpy told(&Submit::outcomes(), &SubmitOutcomes::told);
        {
            QObject form;
            detach(submit.send(intent(failure(ApiFailureKind::noReply), false, 50ms),
                               reconcile(Absence::provesNothing), &form,
                               [](const Settled<int> &) { QFAIL("the form has gone"); }));
        }
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first().at(0).toString(),
                 QStringLiteral("It is not known yet whether your order went through. Check the orders."));
        QCOMPARE(told.first().at(1).toBool(), true);
        QVERIFY(submit.isUnsettled());

        _records.append({QStringLiteral("late"), 7});
        QObject reopened;
        Heard heard;
        submit.resume<int>(&reopened, [&heard](const Settled<int> &settled) {
            ++heard.times;
            heard.last = settled;
        });
        QTRY_COMPARE(heard.times, 1);
        QVERIFY(heard.last.isDone());
        QVERIFY(heard.last.replyLost);
        QCOMPARE(_sends, 1);
        QCOMPARE(told.size(), 1);
        QCOMPARE(submit.state(), Submit::State::idle);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::SubmitTest);

#include "submit-test.moc"
