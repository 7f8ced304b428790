#pragma once

// The measurement of the filter dialog's event loop during slider steps, in milliseconds: one
// preview computation (the median of a few), the longest time the loop was held during the steps
// and, for comparison, in an idle run as long, and the longest and the median time one step kept
// the thread.
struct TDialogStalls {
    double previewComputation;
    double longestStall;
    double longestIdleStall;
    double longestStep;
    double medianStep;
};

TDialogStalls FilterDialogStalls();
