#pragma once

namespace pagelark::cli {

// A one-line progress bar on standard error ("[####......] 3 of 10 books"), redrawn in place.
void drawProgress(int completed, int total);
// Clears the bar's line.
void clearProgress();

} // namespace pagelark::cli
