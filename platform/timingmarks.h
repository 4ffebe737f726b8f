// Moments of the program's life that benchmarks time from outside, from the moment they started
// the program: with QUIRVEL_TIMING_FILE naming a file, each mark appends a line "name nanoseconds"
// (the monotonic clock) to it. Without it a mark costs one check of a flag.
#pragma once

void MarkTiming(const char *name);
// Marks name once, at the first moment the event loop has nothing left to do after the widget has
// been painted: the window stands on the screen and answers.
class QObject;
void MarkTimingWhenIdleAfterPaint(QObject *widget, const char *name);
