/*
 * Checks where runComputation() runs its work and how the outcome comes back. Sizes up to the
 * limit run on the caller's thread before the call returns; larger ones go to a worker of the
 * application's own pool. Results and exceptions reach the caller through the QFuture in both
 * cases, so the failure tests run once on each side of the limit.
 */
#include "base/run_computation.h"

#include "base/computation_pool.h"
#include "base/errors.h"
#include "test_support.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using dx::base::runComputation;

struct SizeCase {
    qint64 size;
    bool inPlace;
};

class RunComputationWhere : public testing::TestWithParam<SizeCase> {};

TEST_P(RunComputationWhere, RunsInPlaceUpToTheLimitAndOnAWorkerAbove) {
    const SizeCase c = GetParam();
    QThread* const caller = QThread::currentThread();
    QFuture<QThread*> future = runComputation([] { return QThread::currentThread(); }, c.size);
    // Only the in-place case can be checked here: a worker may or may not have finished by now, so
    // asserting the opposite would depend on timing.
    if (c.inPlace) {
        EXPECT_TRUE(future.isFinished()) << "an in-place run is done when runComputation returns";
    }
    QThread* const ranOn = dx::test::await(future);
    EXPECT_EQ(ranOn == caller, c.inPlace) << "size " << c.size;
}

// 100 and 101 lie on either side of the limit, so a comparison that is off by one fails.
INSTANTIATE_TEST_SUITE_P(Sizes, RunComputationWhere,
                         testing::Values(SizeCase{0, true}, SizeCase{100, true}, SizeCase{101, false},
                                         SizeCase{10000, false}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return "size" + std::to_string(info.param.size);
                         });

class RunComputationFailure : public testing::TestWithParam<qint64> {};

TEST_P(RunComputationFailure, ComesBackAsTheSameException) {
    QFuture<int> future = runComputation(
        []() -> int { throw dx::base::FormatError(QStringLiteral("Số tiền không hợp lệ")); }, GetParam());
    try {
        (void)future.result();
        FAIL() << "result() should rethrow";
    } catch (const dx::base::FormatError& e) {
        // Catching the exact type and reading its message shows that nothing was wrapped or
        // reduced to a base class on the way between threads.
        EXPECT_EQ(e.message(), QStringLiteral("Số tiền không hợp lệ"));
    } catch (...) {
        FAIL() << "a different exception came back";
    }
}

TEST_P(RunComputationFailure, VoidComputationFailsTheWait) {
    // A void future has no value to fetch, so the failure has to surface from the wait.
    // std::out_of_range is no QException, so foreign types must survive too.
    QFuture<void> future = runComputation([] { throw std::out_of_range("index 7"); }, GetParam());
    try {
        future.waitForFinished();
        FAIL() << "waitForFinished() should rethrow";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "index 7");
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RunComputationFailure, testing::Values(qint64{100}, qint64{101}),
                         [](const testing::TestParamInfo<qint64>& info) {
                             return "size" + std::to_string(info.param);
                         });

TEST(RunComputation, CarriesCapturedStateAndResultAcrossThreads) {
    // A move-only capture: the computation is moved to the worker.
    auto values = std::make_unique<std::vector<int>>(std::vector<int>{3, 4, 5});
    // Size 500 sends the work to a worker, which adds 9 + 16 + 25 = 50.
    QFuture<int> future = runComputation(
        [values = std::move(values)] {
            int sum = 0;
            for (int v : *values)
                sum += v * v;
            return sum;
        },
        500);
    EXPECT_EQ(dx::test::await(future), 50);
}

TEST(RunComputation, VoidComputationRunsInPlace) {
    int calls = 0;
    QFuture<void> future = runComputation([&calls] { ++calls; }, 1);
    EXPECT_TRUE(future.isFinished());
    EXPECT_EQ(calls, 1);
}

// Long work runs on the application's own pool, never on Qt's global one,
// which Qt Quick's renderer shares.
TEST(RunComputation, LongWorkRunsOnTheApplicationsOwnPool) {
    // The two semaphores hold the worker in the middle of its work: "started" proves that it runs,
    // "release" keeps it there while the pools are counted. Without them a quick computation could
    // be over before the count.
    QSemaphore started;
    QSemaphore release;
    const int globalBefore = QThreadPool::globalInstance()->activeThreadCount();
    QFuture<int> future = runComputation(
        [&started, &release] {
            started.release();
            release.acquire();
            return 7;
        },
        dx::base::kInPlaceComputationLimit + 1);
    ASSERT_TRUE(started.tryAcquire(1, 10000)) << "the computation never started";
    EXPECT_EQ(dx::base::computationPool().activeThreadCount(), 1);
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), globalBefore);
    // Has to come before the await, since the worker blocks until then. The await in turn keeps
    // both semaphores alive until the worker is done with them.
    release.release();
    EXPECT_EQ(dx::test::await(future), 7);
}

} // namespace
