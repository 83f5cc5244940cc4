// On Windows the console's control events stand for the signals: Ctrl-C
// (while no key is read) and Ctrl-Break break the run as SIGINT does, the
// closing of the console window, a logoff or a shutdown end it as SIGTERM.
#include "platform/signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace ostrel::platform {
namespace {

std::atomic<int> pendingSignal{0};
HANDLE endingEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);

// On a thread of the system's own: it only notes the event, and wakes a wait for a key.
BOOL WINAPI NoteControlEvent(DWORD event) {
  int signal = 0;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      signal = SIGINT;
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      signal = SIGTERM;
      break;
    default:
      return FALSE;
  }
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
  if (endingEvent != nullptr) ::SetEvent(endingEvent);
  // After a close, a logoff or a shutdown the system ends the process as
  // soon as this returns: this waits for the main flow to clean up first.
  if (signal == SIGTERM) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InstallSignalHandlers() { ::SetConsoleCtrlHandler(NoteControlEvent, TRUE); }

// The control handler runs on a thread of the system's own.
void KeepSignalsFromThisThread() {}

int PendingSignal() { return pendingSignal.load(); }

void* EndingEvent() { return endingEvent; }

void RaiseWithDefaultAction(int) {
  // As the system's own handler ends it: with the status of a break.
  ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

}  // namespace ostrel::platform
