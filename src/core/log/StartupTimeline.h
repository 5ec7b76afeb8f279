#pragma once

// The start-up's clock: from the start of a run to its first drawn frame. Each phase logs one
// line as the next begins: its length, the main thread's processor time in it (which tells a
// slow phase from a loaded machine) and the time since the start. Calls outside a running
// timeline write nothing.

// Starts the clock (again) for a new run, in the phase named.
void beginStartupTimeline(const char* phase);
// Ends the phase in progress with its line and starts the one named.
void enterStartupPhase(const char* phase);
// Whether the clock runs (from begin until end).
bool isStartupTimelineRunning();
// The seconds since begin, 0 when the clock does not run.
double startupSeconds();
// Ends the phase in progress with its line and stops the clock.
void endStartupTimeline();
// Stops the clock without a line: a run that ends before its first frame.
void abandonStartupTimeline();
