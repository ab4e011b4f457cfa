#include "serverlog/LogSweeper.h"

#include <utility>

namespace zn {

bool LogSweeper::Start(SweepPlan plan) {
  std::lock_guard<std::mutex> hold(lock_);
  if (busy_) return false;
  // Done, so its thread has nothing left but to return.
  if (thread_.joinable()) thread_.join();
  busy_ = true;
  thread_ = std::thread([this, plan = std::move(plan)] {
    RunSweep(plan, files_, ending_);
    files_.Release();
    busy_ = false;
  });
  return true;
}

void LogSweeper::End() {
  std::lock_guard<std::mutex> hold(lock_);
  ending_ = true;
  if (thread_.joinable()) thread_.join();
  ending_ = false;
}

}  // namespace zn
