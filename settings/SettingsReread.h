#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "settings/IniFile.h"
#include "settings/ServerCFG.h"

namespace zn {

// What the platform can tell of the settings file without reading it.
struct FileStamp {
  bool exists = false;
  uint64_t size = 0;
  uint64_t writeTime = 0;  // the platform's last-write time
  bool operator==(const FileStamp&) const = default;
};

// The platform's two cheap signs that the file may have changed.
class IFileChanges {
 public:
  virtual ~IFileChanges() = default;
  // Whether anything in the file's folder has changed since the last call;
  // true where the platform could not set a watch on the folder.
  virtual bool Noticed() = 0;
  virtual FileStamp Stamp() = 0;
};

// Decides when the guardian reads its settings file again. Reading every key
// every tick opens the file a dozen times a second per guarded server; a
// read is due only when the folder reports a change, the file's size or
// write time differs from the last read's, or the safety interval has passed
// since the last read (a missed notice, or an edit within one tick of a
// coarse file-system clock that kept size and time). An edit is therefore
// seen by the next tick, as when every tick read the file.
class SettingsReread {
 public:
  using Clock = std::function<uint64_t()>;  // milliseconds, never going back
  static constexpr uint64_t kSafetyMs = 30000;

  SettingsReread(IFileChanges& changes, Clock clock) : changes_(changes), clock_(std::move(clock)) {}

  // Whether to read now; the caller reads at once when it says so. Both
  // signs are taken every call, so a notice never carries over to a later one.
  bool Due() {
    const bool noticed = changes_.Noticed();
    const FileStamp stamp = changes_.Stamp();
    const uint64_t now = clock_();
    if (read_ && !noticed && stamp == stamp_ && now - readAt_ < kSafetyMs) return false;
    read_ = true;
    stamp_ = stamp;
    readAt_ = now;
    return true;
  }

 private:
  IFileChanges& changes_;
  Clock clock_;
  bool read_ = false;
  FileStamp stamp_;
  uint64_t readAt_ = 0;
};

// The guardian's read of its settings file, done again only when it is due:
// the record a tick goes by.
class LiveSettings {
 public:
  LiveSettings(TIniFile& file, const sServerCFG& defaults, IFileChanges& changes, SettingsReread::Clock clock)
      : file_(file), defaults_(defaults), reread_(changes, std::move(clock)) {}

  // The same record every call, read again first when the file may have
  // changed.
  const sServerCFG& Get() {
    if (reread_.Due()) GuardianRead(read_, file_, defaults_);
    return read_;
  }

 private:
  TIniFile& file_;
  const sServerCFG& defaults_;
  SettingsReread reread_;
  sServerCFG read_;
};

}  // namespace zn
