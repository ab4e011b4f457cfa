#include "upkeep/UpdateJobs_win.h"

#include <windows.h>

#include <cstdlib>
#include <vector>

#include "upkeep/ClientRunner_win.h"

namespace zn {
namespace {

// The engine's files of the folder, relative to it, that are there.
std::vector<std::string> EngineFiles(const ClientTask& task) {
  std::vector<std::string> files;
  for (const char* name : kEngineFiles)
    if (GetFileAttributesA((task.serverFolder + name).c_str()) != INVALID_FILE_ATTRIBUTES) files.push_back(name);
  // No game folder (a -game that leads out of the folder): the engine alone.
  if (task.game.empty()) return files;
  const std::string dlls = task.game + "\\dlls\\";
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((task.serverFolder + dlls + "*.dll").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(dlls + found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return files;
}

// A copy refused because the file is still held (the server's image not yet
// let go after its end, a scanner reading the new one) is tried again for a
// few seconds in all (retries: what is left of them), so a stop that puts the
// files back is not held long; the job's own thread waits, not the tick.
bool CopyHeldFile(const std::string& from, const std::string& to, int& retries) {
  for (;;) {
    if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return true;
    const DWORD error = GetLastError();
    if (retries <= 0 || (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION &&
                         error != ERROR_ACCESS_DENIED && error != ERROR_USER_MAPPED_FILE))
      return false;
    --retries;
    Sleep(500);
  }
}

// Copies each file from one folder to the other, making the folders on the
// way; the platform's code for the first that failed, 0 when none did.
uint32_t CopyAll(const std::vector<std::string>& files, const std::string& from, const std::string& to) {
  uint32_t first = 0;
  int retries = 10;
  for (const std::string& f : files) {
    const std::string target = to + f;
    for (size_t at = target.find('\\', to.size() - 1); at != std::string::npos; at = target.find('\\', at + 1))
      CreateDirectoryA(target.substr(0, at).c_str(), nullptr);
    if (!CopyHeldFile(from + f, target, retries) && !first) first = GetLastError();
  }
  return first;
}

// The files set aside, relative to the server folder.
std::vector<std::string> SetAsideFiles(const ClientTask& task) {
  ClientTask aside = task;
  aside.serverFolder = task.serverFolder + kSetAsideFolder;
  return EngineFiles(aside);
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
  switch (job.kind) {
    case UpdateJob::Check:
      done.check = CheckForUpdate(client, job.task, RefusedBuild(client, job.task));
      break;
    case UpdateJob::SetAside: {
      const std::string aside = job.task.serverFolder + kSetAsideFolder;
      // What an earlier update set aside is not this build's: a library the
      // operator removed since would come back with a roll-back.
      for (const std::string& f : SetAsideFiles(job.task)) DeleteFileA((aside + f).c_str());
      CreateDirectoryA(aside.c_str(), nullptr);
      done.error = CopyAll(EngineFiles(job.task), job.task.serverFolder, aside);
      break;
    }
    case UpdateJob::Update:
      done.update = RunUpdate(client, job.task, job.wanted);
      break;
    case UpdateJob::PutBack:
      if (job.wanted) WriteRefused(job.task, job.wanted);
      done.error = CopyAll(SetAsideFiles(job.task), job.task.serverFolder + kSetAsideFolder, job.task.serverFolder);
      break;
  }
  return done;
}

}  // namespace zn
