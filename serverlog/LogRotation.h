#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace zn {

// Where the server's console log lives and where its rotated pieces go:
// beside it, in a folder of their own, each named by the local time it was
// rotated at.
inline constexpr char kConsoleLogName[] = "qconsole.log";
inline constexpr char kRotatedFolderName[] = "ZNTP日志";

// A local date and time as the rules need it.
struct LogTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int Date() const { return year * 10000 + month * 100 + day; }
};

// "qconsole-20270102-031205.log"
std::string RotatedName(const LogTime& at);
// Whether a file name has a shape: '#' a digit, any other character itself,
// any letter case.
bool NameShaped(const std::string& name, const char* shape);
// Whether a name is one RotatedName gives (any letter case).
bool IsRotatedName(const std::string& name);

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
