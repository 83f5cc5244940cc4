// The check pass on a second thread, following the text as it is read.
#pragma once

#include <string_view>
#include <vector>

#include "conversion/record_rewriting.h"
#include "run/helper_thread.h"

namespace ostrel {

// While the input is read, looks at the lines that have come in with
// `checker`, so that when the reading ends little of the check is left.
// The warnings wait until Stop, so that a run whose reading fails shows
// none, as it would if the check came after the reading. When no thread is
// wanted, or none can be had, the whole check is left for later.
class CheckingThread {
 public:
  CheckingThread(RecordChecker& checker, bool threadWanted);
  ~CheckingThread();  // ends the thread; what it threw is lost
  CheckingThread(const CheckingThread&) = delete;
  CheckingThread& operator=(const CheckingThread&) = delete;

  // `text` is final and stays where it is until the next Advance or Stop.
  void Advance(std::string_view text);

  // Lets the thread look at what it was given, ends it and hands `checker`
  // back, with the warnings it found, in order. What the thread threw is
  // thrown here.
  std::vector<LineFault> Stop();

 private:
  void Check();

  RecordChecker& checker_;
  std::string_view text_;     // what Advance gave last
  bool advanced_ = false;     // text_ holds more than the thread looked at
  std::vector<LineFault> warnings_;
  HelperThread helper_;       // last: it ends before the rest goes
};

}  // namespace ostrel
