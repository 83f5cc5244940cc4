// Signals that end the run. The handlers only note the signal; the main
// flow looks at it between steps and ends the run itself, so files are
// cleaned up and the terminal is restored on the way out.
#pragma once

namespace ostrel::platform {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE. They interrupt a wait for a
// key.
void InstallSignalHandlers();

// Called first thing on every thread but the main one: those signals then
// always reach the main thread, and interrupt its waits.
void KeepSignalsFromThisThread();

// The first of those signals that arrived, or 0.
int PendingSignal();

// Ends the process by `signal` with its default action, so that the exit
// status shows what ended it.
[[noreturn]] void RaiseWithDefaultAction(int signal);

}  // namespace ostrel::platform
