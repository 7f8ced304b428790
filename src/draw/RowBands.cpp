#include "draw/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <QThread>
#include <QThreadPool>

// What the caller and its helpers share. It outlives the call: a helper may start after the caller
// has returned, and then it only finds the bands closed.
struct TRowBands::TShared {
    std::atomic<int> nextBand{0};
    std::mutex mutex;
    std::condition_variable left;
    int helpersInside = 0;
    bool closed = false;

    bool enter()
    {
        const std::lock_guard lock(mutex);
        if (closed)
            return false;
        ++helpersInside;
        return true;
    }
    void leave()
    {
        {
            const std::lock_guard lock(mutex);
            --helpersInside;
        }
        left.notify_one();
    }
    // No helper enters after this; returns once those inside have left.
    void close()
    {
        std::unique_lock lock(mutex);
        closed = true;
        left.wait(lock, [this] { return helpersInside == 0; });
    }
};

void TRowBands::Draw(int top, int bottom, int64_t pixels, const std::function<void(int, int)> &drawRows)
{
    constexpr int64_t kPixelsPerThread = 65536;
    const int bands = (bottom - top + kBandRows - 1) / kBandRows;
    if (bands <= 0)
        return;
    const int threads =
        int(std::clamp<int64_t>(pixels / kPixelsPerThread, 1, std::min(QThread::idealThreadCount(), bands)));
    const auto shared = std::make_shared<TShared>();
    const auto drawBands = [&shared = *shared, top, bottom, bands, &drawRows] {
        for (int band; (band = shared.nextBand.fetch_add(1, std::memory_order_relaxed)) < bands;)
            drawRows(top + band * kBandRows, std::min(bottom, top + (band + 1) * kBandRows));
    };
    for (int helper = 1; helper < threads; ++helper) {
        QThreadPool::globalInstance()->tryStart([shared, &drawBands] {
            // drawBands lives on the caller's stack, which close() keeps alive while a helper is inside.
            if (!shared->enter())
                return;
            drawBands();
            shared->leave();
        });
    }
    drawBands();
    shared->close();
}
