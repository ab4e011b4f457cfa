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
  // The platform's reason why the file, which exists, cannot be opened for
  // reading now (held open by another program that shares nothing); 0 when
  // it can, or when there is no file (a missing file reads as defaults).
  virtual uint32_t OpenError() { return 0; }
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
  // The read that was due did not happen: the next call is due again.
  void Again() { read_ = false; }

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
      : file_(file), defaults_(defaults), changes_(changes), reread_(changes, std::move(clock)) {}

  // The same record every call, read again first when the file may have
  // changed. A file that exists but cannot be read (another program holds
  // it open without sharing) reads as if it were missing, every key its
  // default, which would switch a server on or off or change its port at
  // random: the last record read whole stays instead, and the read is due
  // again at the next call. Before any whole read there is no last record,
  // and the defaults are what there is. beforeRead runs only when a read is
  // due, right before it: a look at the file that only matters when it may
  // have changed then costs the tick nothing more than the due rule's own.
  const sServerCFG& Get(const std::function<void()>& beforeRead = {}) {
    if (!reread_.Due()) return read_;
    if (beforeRead) beforeRead();
    // Asked before and after: a lock taken during the read spoils it too.
    uint32_t error = changes_.OpenError();
    sServerCFG fresh;
    GuardianRead(fresh, file_, defaults_);
    if (!error) error = changes_.OpenError();
    if (!error || !readWhole_) read_ = std::move(fresh);
    readError_ = error;
    if (error)
      reread_.Again();
    else
      readWhole_ = true;
    return read_;
  }
  // Why the file could not be read at the last call, or 0.
  uint32_t ReadError() const { return readError_; }

 private:
  TIniFile& file_;
  const sServerCFG& defaults_;
  IFileChanges& changes_;
  SettingsReread reread_;
  sServerCFG read_;
  bool readWhole_ = false;
  uint32_t readError_ = 0;
};

}  // namespace zn
