#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace zn {

// Where the server's console log lives and where its rotated pieces go:
// beside it, in a folder of their own, each named by the local time its
// first line was written at (see PieceStart).
inline constexpr char kConsoleLogName[] = "qconsole.log";
inline constexpr char kRotatedFolderName[] = "ZNTP日志";

// A local date and time as the rules need it.
struct LogTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int Date() const { return year * 10000 + month * 100 + day; }
  auto operator<=>(const LogTime&) const = default;
};

// When a piece's first line was written: the log's making, which the
// server does at its first line; but never before the rotation that began
// the piece, as a log made again under the name of one just renamed may
// carry the old one's making time (the file system keeps it for a moment).
// Lacking both, the rotation's own time.
LogTime PieceStart(std::optional<LogTime> made, std::optional<LogTime> lastRotation, const LogTime& now);

// "qconsole-20270102-031205.log"
std::string RotatedName(const LogTime& at);
// Whether a file name has a shape: '#' a digit, any other character itself,
// any letter case.
bool NameShaped(const std::string& name, const char* shape);
// Whether a name is one RotatedName gives (any letter case).
bool IsRotatedName(const std::string& name);

// A rotation the platform refuses (another program holds the log open
// without delete sharing) for longer than this is told, once a spell.
inline constexpr int64_t kRotationHeldSeconds = 600;

class RotationHold {
 public:
  // A refused rename at `seconds`: true when the spell has just lasted
  // past the bound, once for each spell.
  bool Refused(int64_t seconds) {
    if (!since_ || seconds < *since_) since_ = seconds;
    if (told_ || seconds - *since_ < kRotationHeldSeconds) return false;
    told_ = true;
    return true;
  }
  // The rotation was done, or is no longer due: the spell is over.
  void Over() {
    since_.reset();
    told_ = false;
  }
  int64_t Minutes(int64_t seconds) const { return since_ ? (seconds - *since_) / 60 : 0; }

 private:
  std::optional<int64_t> since_;
  bool told_ = false;
};

// When the console log is rotated: once it has passed the size, and at the
// first tick of a new local day (the guardian's first tick is no new day).
// A due rotation stays due until it is done: a rename the server refused
// (it was writing a line) is tried again at the next look. An absent or
// empty log has nothing to rotate, and a new day's rotation is then over.
class LogRotation {
 public:
  // Once a tick: whether to rotate now, given the log's size (none when
  // there is no log) and the limit in bytes.
  bool Due(int date, std::optional<uint64_t> size, uint64_t limitBytes);
  // The rotation was done.
  void Done() { newDay_ = false; }

 private:
  int lastDate_ = 0;
  bool newDay_ = false;
};

}  // namespace zn
