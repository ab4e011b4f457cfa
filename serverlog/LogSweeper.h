#pragma once
#include <atomic>
#include <mutex>
#include <thread>

#include "serverlog/LogRetention.h"

namespace zn {

// The deletion passes on a thread of their own: a server with years of logs
// has tens of thousands of files to delete, which neither the tick nor the
// first launch may wait for. One pass at a time; the file system is asked
// from the pass's thread only.
class LogSweeper {
 public:
  explicit LogSweeper(ISweepFiles& files) : files_(files) {}
  ~LogSweeper() { End(); }
  LogSweeper(const LogSweeper&) = delete;
  LogSweeper& operator=(const LogSweeper&) = delete;

  // Starts the pass: false, and nothing started, while the last one is
  // still under way.
  bool Start(SweepPlan plan);
  // Ends a pass under way before its next request and waits for its
  // thread. A later Start begins a new pass.
  void End();
  bool Busy() const { return busy_; }

 private:
  ISweepFiles& files_;
  std::mutex lock_;  // the thread's start and join
  std::thread thread_;
  std::atomic<bool> busy_{false};
  std::atomic<bool> ending_{false};
};

}  // namespace zn
