#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/Handle_win.h"
#include "process/ProcessApi.h"
#include "upkeep/UpdateWatch.h"

namespace zn {

// The engine's files set aside before an update, relative to the server
// folder: the server program, its engine and Steam libraries; the game's
// server libraries (<game>\dlls\*.dll) besides, and the app's manifest, so a
// build put back is also the build the next check reads; with validation on,
// the game folder's configuration files too. A file the install lacks is
// skipped. The copies lie in kSetAsideFolder, the same paths below it, and
// the journal (kJournalFile) lists them.
inline constexpr const char* kEngineFiles[] = {"hlds.exe",    "swds.dll",    "steam_api.dll",        "steamclient.dll",
                                               "tier0.dll",   "vstdlib.dll", "filesystem_stdio.dll", kAppManifest};
inline constexpr char kSetAsideFolder[] = "ZNTP.UPDATE.OLD\\";
// The build rolled back, as decimal text; the operator deletes the file to
// have it tried again.
inline constexpr char kRefusedFile[] = "ZNTP.UPDATE.REFUSED";

// The update's jobs on a thread of their own, one at a time. A stop ends
// the client that runs (else its limit would) and waits for the thread.
class WinUpdateJobs final : public IUpdateJobs {
 public:
  explicit WinUpdateJobs(IProcessApi& processes);
  ~WinUpdateJobs() override { Stop(); }
  void Start(const UpdateJob& job) override;
  std::optional<UpdateJobDone> Done() override;
  void Stop() override;
  UpdateResumed Resume(const ClientTask& task) override;

 private:
  UpdateJobDone Run(const UpdateJob& job);

  IProcessApi& processes_;
  KernelHandle stop_;
  std::mutex lock_;
  std::optional<UpdateJobDone> done_;
  std::thread thread_;
};

}  // namespace zn
