#include "upkeep/UpdateJobs_win.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "upkeep/ClientRunner_win.h"
#include "upkeep/SetAside.h"
#include "upkeep/UpdateFiles_win.h"

namespace zn {
namespace {

// The files to set aside, relative to the server folder, that are there as
// plain files (a link in their place is none of the install's).
std::vector<std::string> FilesToSetAside(const ClientTask& task) {
  std::vector<std::string> engine;
  for (const char* name : kEngineFiles)
    if (PlainFileBelow(task.serverFolder, name)) engine.push_back(name);
  std::vector<std::string> dlls, top;
  if (!task.game.empty()) {
    for (const std::string& f : FilesIn(task.serverFolder, task.game + "\\dlls"))
      if (f.size() > 4 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, f.c_str() + f.size() - 4, 4, ".dll", 4) ==
                              CSTR_EQUAL)
        dlls.push_back(f);
    if (task.validate) top = FilesIn(task.serverFolder, task.game);
  }
  return SetAsideNames(engine, task.game, dlls, top, task.validate);
}

uint32_t Write(const ClientTask& task, const UpdateJournal& j) {
  return WriteOwnFile(task.serverFolder, kJournalFile, JournalText(j), kJournalSddl);
}

void RemoveJournal(const ClientTask& task) { DeleteBelow(task.serverFolder, kJournalFile); }

// The journal as it lies; one that is a link or another account's reads as
// unreadable, so nothing it names is acted on.
std::optional<std::string> JournalOnDisk(const ClientTask& task) {
  bool untrusted = false;
  std::optional<std::string> text = ReadOwnFile(task.serverFolder, kJournalFile, untrusted);
  if (untrusted) return std::string("untrusted");
  return text;
}

std::string SetAsideRoot(const ClientTask& task) { return task.serverFolder + kSetAsideFolder; }

// The set-aside folder made by the guardian with its own list, or the one it
// made before; another (a link, someone else's, one others may change) is
// refused, why in refused. 0, or the platform's code.
uint32_t OwnSetAsideFolder(const ClientTask& task, std::string& refused) {
  const std::string name(kSetAsideFolder, sizeof kSetAsideFolder - 2);
  std::optional<FolderFacts> facts = FolderFactsOf(task.serverFolder, name);
  if (!facts) {
    if (uint32_t e = MakeFolderBelow(task.serverFolder, name, kSetAsideSddl)) return e;
    facts = FolderFactsOf(task.serverFolder, name);
    if (!facts) return ERROR_PATH_NOT_FOUND;
  }
  const std::optional<std::string> why = FolderRefusal(*facts);
  if (!why) return 0;
  refused = std::string(kSetAsideFolder) + " refused, no update / 已拒绝，不更新: " + *why;
  return ERROR_ACCESS_DENIED;
}

// Copies each file below one root to the other; the platform's code for the
// first that failed, 0 when none did. Folders made in the set-aside get its list.
uint32_t CopyAll(const std::vector<std::string>& files, const std::string& from, const std::string& to,
                 const char* folderSddl, size_t* copied = nullptr) {
  uint32_t first = 0;
  int retries = 10;
  for (const std::string& f : files) {
    const uint32_t e = CopyBelow(from, to, f, retries, folderSddl);
    if (e && !first) first = e;
    if (!e && copied) ++*copied;
  }
  return first;
}

// Puts the journal's files back over the server folder; the journal stays,
// in its putting-back phase, until every one is back.
UpdateJobDone PutBack(const ClientTask& task, UpdateJournal j) {
  UpdateJobDone done;
  done.kind = UpdateJob::PutBack;
  if (j.phase != UpdateJournal::PuttingBack) {
    j.phase = UpdateJournal::PuttingBack;
    if ((done.error = Write(task, j))) return done;
  }
  done.error = CopyAll(j.files, SetAsideRoot(task), task.serverFolder, nullptr, &done.filesPutBack);
  for (const std::string& f : j.files)
    if (!task.game.empty() && f.size() > task.game.size() + 1 && f.compare(0, task.game.size() + 1, task.game + "\\") == 0 &&
        GameConfigName(f.substr(task.game.size() + 1)))
      done.configsPutBack = true;
  if (!done.error) RemoveJournal(task);
  return done;
}

// The update is over with the server's own files in place: its journal
// goes. The copies stay where the operator may still find the old build,
// until the next update's set-aside replaces the names it lists; what an
// earlier one set aside and this one does not list is never put back.
void Clear(const ClientTask& task) { RemoveJournal(task); }

std::optional<UpdateJournal> JournalNow(const ClientTask& task) {
  std::optional<std::string> text = JournalOnDisk(task);
  return text ? ReadJournal(*text) : std::nullopt;
}

std::optional<uint64_t> RefusedBuild(IClientRunner& files, const ClientTask& task) {
  const std::string text = files.ReadFile(task.serverFolder + kRefusedFile);
  char* end = nullptr;
  const unsigned long long build = strtoull(text.c_str(), &end, 10);
  if (end == text.c_str()) return std::nullopt;
  return build;
}

void WriteRefused(const ClientTask& task, uint64_t build) {
  const HANDLE file = CreateFileA((task.serverFolder + kRefusedFile).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::string text = std::to_string(build) + "\r\n";
  DWORD wrote = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr);
  CloseHandle(file);
}

}  // namespace

WinUpdateJobs::WinUpdateJobs(IProcessApi& processes)
    : processes_(processes), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

void WinUpdateJobs::Start(const UpdateJob& job) {
  // The watch starts a job only once the one before has told its end.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, job] {
    UpdateJobDone done = Run(job);
    std::lock_guard<std::mutex> hold(lock_);
    done_ = std::move(done);
  });
}

std::optional<UpdateJobDone> WinUpdateJobs::Done() {
  std::lock_guard<std::mutex> hold(lock_);
  std::optional<UpdateJobDone> done = std::move(done_);
  done_.reset();
  return done;
}

void WinUpdateJobs::Stop() {
  if (stop_) SetEvent(stop_.get());
  if (thread_.joinable()) thread_.join();
}

UpdateJobDone WinUpdateJobs::Run(const UpdateJob& job) {
  WinClientRunner client(processes_, job.task.serverFolder + kClientLogName, stop_.get());
  UpdateJobDone done;
  done.kind = job.kind;
  const ClientTask& task = job.task;
  switch (job.kind) {
    case UpdateJob::Check:
      done.check = CheckForUpdate(client, task, RefusedBuild(client, task));
      break;
    case UpdateJob::SetAside: {
      // An earlier update's journal still there means its copies are the only
      // good ones of some build: never replaced by this one's.
      if (JournalOnDisk(task)) {
        done.error = ERROR_ALREADY_EXISTS;
        done.refused = std::string(kJournalFile) +
                       " of an earlier update is there: remove it once its files are checked / "
                       "上次更新的日志文件仍在：核对文件后删除它";
        break;
      }
      if ((done.error = OwnSetAsideFolder(task, done.refused))) break;
      const UpdateJournal j{.phase = UpdateJournal::SettingAside, .oldBuild = job.installed, .newBuild = job.wanted,
                            .files = FilesToSetAside(task), .oldAnswered = job.oldAnswered};
      // Written first: a run that dies while copying leaves an account of
      // what it was copying.
      if ((done.error = Write(task, j))) break;
      done.error = CopyAll(j.files, task.serverFolder, SetAsideRoot(task), kSetAsideSddl);
      // Nothing of the server's has been touched: a failed copy leaves no update under way.
      if (done.error) Clear(task);
      break;
    }
    case UpdateJob::Update: {
      std::optional<UpdateJournal> j = JournalNow(task);
      if (!j) {
        done.update.failure = "the update's journal is missing";
        break;
      }
      j->phase = UpdateJournal::Installing;
      if (uint32_t e = Write(task, *j)) {
        done.update.failure = "the update's journal could not be written: " + std::to_string(e);
        break;
      }
      done.update = RunUpdate(client, task, job.wanted);
      if (done.update.installed) {
        j->phase = UpdateJournal::Verifying;
        Write(task, *j);
      }
      break;
    }
    case UpdateJob::PutBack: {
      if (job.wanted) WriteRefused(task, job.wanted);
      if (std::optional<UpdateJournal> j = JournalNow(task))
        done = PutBack(task, *j);
      else
        done.error = ERROR_FILE_NOT_FOUND;
      break;
    }
    case UpdateJob::Clear:
      Clear(task);
      break;
  }
  return done;
}

UpdateResumed WinUpdateJobs::Resume(const ClientTask& task) {
  UpdateResumed r;
  r.found = ResumeOf(JournalOnDisk(task), r.journal);
  if (r.found == JournalResume::PutBack) {
    const UpdateJobDone done = PutBack(task, r.journal);
    r.error = done.error;
    r.filesPutBack = done.filesPutBack;
    r.configsPutBack = done.configsPutBack;
  } else if (r.found == JournalResume::Clear) {
    Clear(task);
  }
  return r;
}

}  // namespace zn
