// Signals that end the run. The handlers only note the signal, and the main
// flow ends the run, cleaning up the files and the terminal; on Windows the
// console's control events stand for them.
#pragma once

namespace ostrel::platform {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE interrupt a wait; SIGXFSZ is ignored.
void InstallSignalHandlers();

// Called first on every thread but the main one, so that the signals reach
// the main thread and interrupt its waits; SIGPIPE stays with the thread
// whose write raised it.
void KeepSignalsFromThisThread();

// The first of those signals that arrived, or 0.
int PendingSignal();

// Ends the process by `signal`, so that the exit status shows what ended it.
[[noreturn]] void RaiseWithDefaultAction(int signal);

#ifdef _WIN32
// A HANDLE set once an event that ends the run has come, for a wait for a key to wait on.
void* EndingEvent();
#endif

}  // namespace ostrel::platform
