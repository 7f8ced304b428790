#pragma once

#include <cstdint>
#include <functional>

// The rows of a drawing handed out in bands of eight to the calling thread and, for drawings big
// enough to gain from it, to helpers from the global thread pool. Whoever is free takes the next
// band, so a helper that starts late takes fewer bands, and one that starts after the last band is
// gone does nothing at all: the caller never waits for a thread to wake up, only for bands in
// progress. No two threads draw the same row.
class TRowBands
{
public:
    static constexpr int kBandRows = 8;

    // Calls drawRows(first, last) for slices [first, last) that together make up [top, bottom).
    static void Draw(int top, int bottom, int64_t pixels, const std::function<void(int, int)> &drawRows);

private:
    struct TShared;
};
