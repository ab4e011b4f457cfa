#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serverlog/LogRetention.h"
#include "serverlog/LogRotation.h"

namespace zn {

// What the server log needs of the platform, each call one short file
// system request; the Win32 layer is serverlog/LogFiles_win.h, the tests'
// a fake. Paths are in the program's code page. Hold, List and Delete
// (ISweepFiles) are a deletion pass's, made from its own thread.
// What a pass refused to walk into or delete: the path and why ("link",
// "outside", "not-plain", or the platform's refusal).
struct SweepRefusal {
  std::string path;
  std::string why;
};

class ILogFiles : public ISweepFiles {
 public:
  // The file's size; none when there is no such file.
  virtual std::optional<uint64_t> SizeOf(const std::string& path) = 0;
  // When the file was made, in local time; none when it cannot be told.
  virtual std::optional<LogTime> CreatedAt(const std::string& path) = 0;
  // Who holds the file open, as the platform names them ("HLDS.EXE (pid
  // 412)"); empty when it cannot say.
  virtual std::string HolderOf(const std::string& path) = 0;
  // The folder exists afterwards (made when missing).
  virtual bool MakeFolder(const std::string& path) = 0;
  // Renames a file, never over an existing one: 0, or the platform's error
  // (kNameTaken for an existing one).
  static constexpr uint32_t kNameTaken = 183;
  virtual uint32_t Rename(const std::string& from, const std::string& to) = 0;
  // The entries of a folder, none when it cannot be listed.
  std::vector<FolderEntry> List(const std::string& folder) override = 0;
  // Deletes a file (never a folder, never a link).
  bool Delete(const std::string& path) override = 0;
  // Hands a deletion pass to a thread of its own (serverlog/LogSweeper.h):
  // false, and nothing started, while the last one is still under way.
  virtual bool Sweep(const SweepPlan& plan) = 0;
  // Ends a pass under way and waits for it.
  virtual void EndSweep() = 0;
  // What the passes refused since the last call, oldest first (a pass
  // keeps a bounded number).
  virtual std::vector<SweepRefusal> TakeRefused() = 0;
  // Up to maxBytes from the file's end, and whether they start at its
  // beginning; none when it cannot be read.
  struct End {
    std::string bytes;
    bool fromStart = false;
  };
  virtual std::optional<End> ReadEnd(const std::string& path, size_t maxBytes) = 0;
  // The folder's volume: free bytes (for this caller) and its size.
  struct Space {
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
  };
  virtual std::optional<Space> SpaceOf(const std::string& folder) = 0;
  // UTF-8 text in the program's code page, by the platform's tables (a
  // character the code page lacks as the platform replaces it).
  virtual std::string FromUtf8(std::string_view utf8) = 0;
  // The clocks: local time, and seconds since 1970 (file ages).
  virtual LogTime Now() = 0;
  virtual int64_t Seconds() = 0;
};

}  // namespace zn
