/*
 * Decides when a log is due for rotation and names the piece. Due answers from state kept between
 * ticks, PieceStart picks the time and RotatedName formats it; IsRotatedName spells the same
 * pattern by hand, so the two must change together.
 */
#include "serverlog/LogRotation.h"

#include <cctype>
#include <cstdio>

namespace zn {

std::string RotatedName(const LogTime& t) {
  char name[64];
  std::snprintf(name, sizeof name, "qconsole-%04d%02d%02d-%02d%02d%02d.log", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return name;
}

bool NameShaped(const std::string& name, const char* shape) {
  size_t i = 0;
  for (; shape[i]; ++i) {
    if (i >= name.size()) return false;
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (shape[i] == '#' ? !std::isdigit(c) : std::tolower(c) != std::tolower(static_cast<unsigned char>(shape[i])))
      return false;
  }
  // A name with anything after the shape is refused too.
  return i == name.size();
}

bool IsRotatedName(const std::string& name) { return NameShaped(name, "qconsole-########-######.log"); }

LogTime PieceStart(std::optional<LogTime> made, std::optional<LogTime> lastRotation, const LogTime& now) {
  if (made && (!lastRotation || *made >= *lastRotation)) return *made;
  return lastRotation ? *lastRotation : now;
}

bool LogRotation::Due(int date, std::optional<uint64_t> size, uint64_t limitBytes) {
  // Stays set across calls until Done or an empty log clears it, so a failed rename is retried.
  if (lastDate_ != 0 && date != lastDate_) newDay_ = true;
  lastDate_ = date;
  if (!size || *size == 0) {
    newDay_ = false;
    return false;
  }
  return newDay_ || *size > limitBytes;
}

}  // namespace zn
