#ifndef BENCH_RESPONSIVENESS_STEPS_H
#define BENCH_RESPONSIVENESS_STEPS_H

#include <QString>

#include <functional>

class ZVHostWindow;

// What one step cost the interface thread.
struct StepTiming
{
    double gapMs = 0.0;     // the longest gap between two ticks of the timer
    double stepMs = 0.0;    // from the start until done
    double unshownMs = 0.0; // the longest stretch of the step without the busy cursor
    bool finished = false;  // done answered true within the limit
};

// Runs @p start from within the event loop, then the loop until @p done answers true (asked at
// every tick of a @p tickMs timer, and once after @p start returned) or @p limitMs pass, and
// @p tailMs more after done: a stall left behind in posted events counts too.
StepTiming MeasureStep(const std::function<void()>& start, const std::function<bool()>& done, qint64 limitMs,
                       int tickMs = 20, int tailMs = 300);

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
