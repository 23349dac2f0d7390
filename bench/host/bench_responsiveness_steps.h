#ifndef BENCH_RESPONSIVENESS_STEPS_H
#define BENCH_RESPONSIVENESS_STEPS_H

#include <QString>

class ZVHostWindow;

// Makes the pictures below @p root (once) and registers a benchmark for each step on each of
// them; saves go into @p scratch. Returns false when a picture cannot be written.
bool RegisterStepBenchmarks(const QString& root, const QString& scratch);
// Gives the steps the window they drive; the quit step replaces it with a new one.
void SetStepWindow(ZVHostWindow* window);
// Returns the window the benchmarks drive now.
ZVHostWindow* StepWindow();
// Prints each measured step beside the others: longest gap, own time, memory held after the close.
void PrintStepTable();

#endif // BENCH_RESPONSIVENESS_STEPS_H
