/*
 * Tests TRowBands::Draw, which hands the rows [top, bottom) to a callback as [first, last) bands
 * that may run on several threads. One test checks that each row is drawn exactly once, including
 * one-row and empty ranges. The other occupies every global pool thread and checks that the caller
 * still draws all rows.
 */
#include "draw/RowBands.h"

#include <gtest/gtest.h>
#include <QSemaphore>
#include <QThreadPool>
#include <vector>

namespace {

// How often each row of [0, height) was drawn when the rows [top, bottom) were handed out.
std::vector<int> drawCounts(int height, int top, int bottom, int64_t pixels)
{
    // The counters are atomic because bands may run concurrently on pool threads.
    std::vector<std::atomic<int>> counts(static_cast<size_t>(height));
    TRowBands::Draw(top, bottom, pixels, [&](int first, int last) {
        for (int row = first; row < last; ++row)
            counts[size_t(row)].fetch_add(1);
    });
    std::vector<int> result;
    for (const std::atomic<int> &count : counts)
        result.push_back(count.load());
    return result;
}

TEST(RowBandsTest, DrawsEveryRowOfTheRangeExactlyOnce)
{
    struct Case {
        int top, bottom;
        int64_t pixels;
    };
    for (const Case c : {Case{0, 1000, 1600 * 1000}, Case{3, 997, 1600 * 994}, Case{5, 6, 1}, Case{7, 7, 0},
                         Case{0, 13, 1 << 20}}) {
        const std::vector<int> counts = drawCounts(1000, c.top, c.bottom, c.pixels);
        for (int row = 0; row < 1000; ++row)
            ASSERT_EQ(counts[size_t(row)], row >= c.top && row < c.bottom ? 1 : 0)
                << "row " << row << " of " << c.top << "…" << c.bottom;
    }
}

TEST(RowBandsTest, ABusyPoolLeavesTheWholeDrawingToTheCaller)
{
    QThreadPool &pool = *QThreadPool::globalInstance();
    QSemaphore release;
    QSemaphore running;
    const int busy = pool.maxThreadCount();
    for (int k = 0; k < busy; ++k) {
        pool.start([&] {
            running.release();
            release.acquire();
        });
    }
    // Draw starts only after every pool thread is blocked on release, so no worker is free for it.
    running.acquire(busy);
    const std::vector<int> counts = drawCounts(400, 0, 400, 1 << 24);
    // The blocked tasks are freed only after drawing; waitForDone lets them finish before the
    // counts are checked.
    release.release(busy);
    pool.waitForDone();
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 1), 400);
}

} // namespace
