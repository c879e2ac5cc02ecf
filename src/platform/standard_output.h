#pragma once

#include <QString>

namespace pagelark {

// The one-line diagnostics the program prints ("Failed to save backup: …") go to standard
// output. Thread-safe and flushed at once, so lines from several threads never interleave.
void printLine(const QString& line);

// The command line keeps standard output for its results and sends these lines to stderr.
void sendDiagnosticsToStandardError(bool enabled);

// True when standard error is a terminal: progress is drawn only there.
bool standardErrorIsTerminal();

} // namespace pagelark
