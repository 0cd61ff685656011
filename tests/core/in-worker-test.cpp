#include <QSemaphore>
#include <QTest>

#include "core/in-worker.h"
#include "fixtures/await.h"
#include "fixtures/test-run.h"

#include <atomic>
#include <memory>

namespace talvix {

namespace {
// What a job holds, let go of only once the coroutine that awaits the job went on (or patience ran out).
struct HeldUntilResumed
{
    std::shared_ptr<QSemaphore> resumed;
    std::shared_ptr<std::atomic<int>> outcome; // 1: let go of after the resumption, -1: before it

    ~HeldUntilResumed() { *outcome = resumed->tryAcquire(1, testing::kPatience) ? 1 : -1; }
};

QCoro::Task<int> awaitJob(std::shared_ptr<HeldUntilResumed> held, std::shared_ptr<QSemaphore> resumed)
{
    auto working = inWorker([held = std::move(held)] { return 7; });
    const int value = co_await std::move(working);
    resumed->release();
    co_return value;
}
} // namespace

class InWorkerTest : public QObject
{
    Q_OBJECT

private slots:
    // A job's copies (a long reply and its parse) are let go of after the awaiting coroutine was told to go
    // on, so that it does not wait for that.
    void resumesBeforeLettingGo()
    {
        auto resumed = std::make_shared<QSemaphore>();
        auto outcome = std::make_shared<std::atomic<int>>(0);
        auto held = std::make_shared<HeldUntilResumed>(resumed, outcome);
        QCOMPARE(await(awaitJob(std::move(held), resumed)), 7);
        QVERIFY(testing::waitFor([&outcome] { return *outcome != 0; }));
        QCOMPARE(int(*outcome), 1);
    }
};

} // namespace talvix

TALVIX_TEST(talvix::InWorkerTest);
#include "in-worker-test.moc"
