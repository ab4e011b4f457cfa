/*
 * Turns an update's journal into text and back, and decides from that text how an interrupted
 * update is resumed. The text is a head line, key=value lines and an end line. ReadJournal takes
 * it whole or not at all, so a torn or altered journal never yields a shorter list of files.
 * ResumeOf builds on it and maps the phase to the next action.
 */
#include "upkeep/UpdateJournal.h"

#include <cstdint>
#include <iterator>

namespace zn {
namespace {

constexpr char kHead[] = "ZNTP-UPDATE-JOURNAL 1";
constexpr char kEnd[] = "end";
// Indexed by the value of UpdateJournal::Phase when writing and cast back from the index when
// reading, so the order must match that enum.
constexpr const char* kPhases[] = {"setting-aside", "installing", "verifying", "putting-back", "accepted"};

std::optional<uint64_t> BuildOf(const std::string& digits) {
  if (digits.empty() || digits.size() > 20) return std::nullopt;
  uint64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so v never wraps. With v at 1844674407370955161 a last digit of 5
    // just fits as UINT64_MAX, while 6 lowers the bound to 1844674407370955160 and is refused.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

}  // namespace

// Checks the name part by part between backslashes. A leading, doubled or trailing backslash
// leaves an empty part and is refused, and the ban on colons keeps out drive letters.
bool RelativeNameSound(const std::string& name) {
  if (name.empty() || name.size() > 240) return false;
  size_t start = 0;
  for (;;) {
    const size_t end = name.find('\\', start);
    const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    // A trailing dot or space is dropped by the platform: another name than the one checked.
    if (part.back() == '.' || part.back() == ' ') return false;
    for (size_t i = 0; i < part.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(part[i]);
      if (c < 0x20 || c == 0x7F || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
          c == '>' || c == '|')
        return false;
      // A double-byte character of the system's code page: a lead byte at a
      // part's end would take the separator after it as its second byte,
      // and the platform would read another name than this one.
      // A second byte outside its range (a colon, say) would be read alone.
      if (c >= 0x81 && c <= 0xFE) {
        // The second byte is stepped over here, so it is not judged as a character of its own:
        // 0x7C is accepted after a lead byte but refused alone as '|'.
        if (++i >= part.size()) return false;
        const unsigned char trail = static_cast<unsigned char>(part[i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
      }
    }
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Nothing is checked here: a file name that RelativeNameSound refuses, or too many of them, would
// make ReadJournal reject the whole text later.
std::string JournalText(const UpdateJournal& j) {
  std::string t = std::string(kHead) + "\r\nphase=" + kPhases[j.phase] + "\r\nold=" + std::to_string(j.oldBuild) +
                  "\r\nnew=" + std::to_string(j.newBuild) + "\r\n";
  if (j.oldAnswered) t += "answered=1\r\n";
  for (const std::string& f : j.files) t += "file=" + f + "\r\n";
  return t + kEnd + "\r\n";
}

// After the head the keys may come in any order. Except for file, a key seen twice falls through
// to the last branch and is refused, as is an unknown one.
std::optional<UpdateJournal> ReadJournal(const std::string& text) {
  if (text.size() > kJournalMaxBytes) return std::nullopt;
  UpdateJournal j;
  bool head = false, phase = false, oldSeen = false, newSeen = false, answeredSeen = false, ended = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t eol = text.find('\n', at);
    if (eol == std::string::npos) return std::nullopt;  // a last line without its end: torn
    std::string line = text.substr(at, eol - at);
    at = eol + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (ended) return std::nullopt;  // nothing after the end
    if (!head) {
      if (line != kHead) return std::nullopt;
      head = true;
      continue;
    }
    if (line == kEnd) {
      ended = true;
      continue;
    }
    // Split at the first '=', so "file=a=b.cfg" keeps the name "a=b.cfg" whole.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "phase" && !phase) {
      bool known = false;
      for (size_t i = 0; i < std::size(kPhases); ++i)
        if (value == kPhases[i]) {
          j.phase = static_cast<UpdateJournal::Phase>(i);
          known = true;
        }
      if (!known) return std::nullopt;
      phase = true;
    } else if ((key == "old" && !oldSeen) || (key == "new" && !newSeen)) {
      const std::optional<uint64_t> build = BuildOf(value);
      if (!build) return std::nullopt;
      (key == "old" ? j.oldBuild : j.newBuild) = *build;
      (key == "old" ? oldSeen : newSeen) = true;
    } else if (key == "answered" && !answeredSeen && (value == "0" || value == "1")) {
      j.oldAnswered = value == "1";
      answeredSeen = true;
    } else if (key == "file") {
      // One bad name refuses the journal rather than being skipped, because putting back writes to
      // each path listed.
      if (!RelativeNameSound(value) || j.files.size() >= kJournalMaxFiles) return std::nullopt;
      j.files.push_back(value);
    } else {
      return std::nullopt;
    }
  }
  // A text cut exactly between two lines passes the torn-line test above; the missing end line
  // gives it away. answered may be absent.
  if (!ended || !phase || !oldSeen || !newSeen) return std::nullopt;
  return j;
}

// journal is filled only when the text was read, so it keeps the caller's value for None and
// Unreadable.
JournalResume ResumeOf(const std::optional<std::string>& text, UpdateJournal& journal) {
  if (!text) return JournalResume::None;
  const std::optional<UpdateJournal> read = ReadJournal(*text);
  if (!read) return JournalResume::Unreadable;
  journal = *read;
  switch (journal.phase) {
    case UpdateJournal::Verifying:
      return JournalResume::Verify;
    case UpdateJournal::Accepted:
      return JournalResume::Clear;
    // Setting-aside, installing and putting-back come here. A putting-back that was interrupted
    // starts again from its first file, as the copies are only read.
    default:
      return JournalResume::PutBack;
  }
}

}  // namespace zn
