#pragma once
#include <mutex>

#include "framework/HeldFolder_win.h"
#include "serverlog/LogFiles.h"
#include "serverlog/LogSweeper.h"

namespace zn {

// The server log's file system requests, through the ANSI calls: paths are
// in the program's code page, as the settings file holds them. A pass's
// folders are held by handle (framework/HeldFolder_win.h), walked to from
// the server folder; its listings and deletions go through that handle.
class WinLogFiles final : public ILogFiles {
 public:
  // The pass under way calls back into this object: it ends first.
  ~WinLogFiles() override { sweeper_.End(); }
  std::optional<uint64_t> SizeOf(const std::string& path) override;
  std::optional<LogTime> CreatedAt(const std::string& path) override;
  std::string HolderOf(const std::string& path) override;
  bool MakeFolder(const std::string& path) override;
  uint32_t Rename(const std::string& from, const std::string& to) override;
  std::vector<FolderEntry> List(const std::string& folder) override;
  bool Delete(const std::string& path) override;
  bool Hold(const std::string& root, const std::string& folder) override;
  std::vector<SweepRefusal> TakeRefused() override;
  void Release() override {
    held_ = HeldFolder();
    heldPath_.clear();
  }
  bool Sweep(const SweepPlan& plan) override { return sweeper_.Start(plan); }
  void EndSweep() override { sweeper_.End(); }
  std::optional<End> ReadEnd(const std::string& path, size_t maxBytes) override;
  std::optional<Space> SpaceOf(const std::string& folder) override;
  std::string FromUtf8(std::string_view utf8) override;
  LogTime Now() override;
  int64_t Seconds() override;

 private:
  void Refuse(const std::string& path, const char* why);

  // The pass's thread's own: the folder held last, by the path it was held by.
  HeldFolder held_;
  std::string heldPath_;
  std::mutex refusedLock_;
  std::vector<SweepRefusal> refused_;
  LogSweeper sweeper_{*this};
};

}  // namespace zn
