#include "status/Figures.h"

#include <numeric>

namespace zn {

uint64_t FiguresSnapshot::RestartsTotal() const { return std::accumulate(restarts.begin(), restarts.end(), uint64_t{0}); }

void Figures::Started(uint32_t pid, bool takenOver) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.running = true;
  s_.pid = pid;
  ++s_.serverStarts;
  since_ = steady_();
  // An old reply belongs to the server before this one.
  info_.reset();
  if (takenOver) {
    // Another run of the guardian had it: to this one it is a restart of
    // sorts, and one an operator wants to see.
    ++s_.restarts[static_cast<size_t>(RestartReason::TookOver)];
    s_.lastRestartAt = wall_();
    s_.lastReason = RestartReason::TookOver;
  }
}

void Figures::Stopped(RestartReason reason, const std::vector<std::string>* lastLines) {
  std::lock_guard<std::mutex> hold(lock_);
  if (lastLines) s_.lastLines = *lastLines;
  s_.running = false;
  info_.reset();
  ++s_.restarts[static_cast<size_t>(reason)];
  s_.lastRestartAt = wall_();
  s_.lastReason = reason;
}

void Figures::DiskFree(uint64_t bytes) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.diskFreeBytes = bytes;
}

void Figures::LaunchFailed(bool gaveUp) {
  std::lock_guard<std::mutex> hold(lock_);
  ++s_.launchFailures;
  if (gaveUp) s_.running = false;
}

void Figures::HangCheckOn(bool on) {
  std::lock_guard<std::mutex> hold(lock_);
  s_.hangCheck = on;
}

void Figures::NotRunning() {
  std::lock_guard<std::mutex> hold(lock_);
  s_.running = false;
  info_.reset();
}

void Figures::Heard(const ServerInfo& info) {
  std::lock_guard<std::mutex> hold(lock_);
  // A reply that comes in after the server's end is the old server's.
  if (!s_.running) return;
  info_ = info;
  heardAt_ = steady_();
}

FiguresSnapshot Figures::Now() const {
  std::lock_guard<std::mutex> hold(lock_);
  FiguresSnapshot out = s_;
  const uint64_t now = steady_();
  if (out.running) out.uptimeMs = now - since_;
  if (out.running && info_ && now - heardAt_ < kInfoFreshMs) out.info = info_;
  return out;
}

}  // namespace zn
