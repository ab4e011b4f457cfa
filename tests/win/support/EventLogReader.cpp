/*
 * Collects event log entries from one of two places and returns them in one shape. The real
 * Application log is read first; when it holds nothing for the source and the environment names a
 * debug file, Wine's debug lines are parsed instead. That parser ties an entry's header line to
 * its later string lines by thread id and marks the entry complete once enough have arrived.
 * Counting and the filter for new entries reread everything on each call, so a test can poll them.
 */
#include "support/EventLogReader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "support/WinTest.h"

namespace wt {
namespace {

std::string DebugFileName() {
  const char* name = getenv("ZN_WINE_DEBUG_FILE");
  return name && *name ? std::string("C:\\") + name : std::string();
}

std::vector<LoggedEvent> ReadRealLog(const std::string& sourceName) {
  std::vector<LoggedEvent> out;
  HANDLE log = OpenEventLogA(nullptr, "Application");
  if (!log) return out;
  std::vector<char> buf(64 * 1024);
  for (;;) {
    DWORD read = 0, needed = 0;
    if (!ReadEventLogA(log, EVENTLOG_SEQUENTIAL_READ | EVENTLOG_FORWARDS_READ, 0, buf.data(),
                       static_cast<DWORD>(buf.size()), &read, &needed)) {
      // A record larger than the buffer: the failed read has not moved on, so the same record is
      // asked for again with room enough.
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > buf.size()) {
        buf.resize(needed);
        continue;
      }
      break;
    }
    // One read returns several records packed together; Length steps to the next, and a zero
    // Length would repeat this record for ever.
    for (DWORD at = 0; at + sizeof(EVENTLOGRECORD) <= read;) {
      auto* rec = reinterpret_cast<const EVENTLOGRECORD*>(buf.data() + at);
      if (rec->Length == 0) break;
      // The source name directly follows the fixed part of the record; the strings lie at
      // StringOffset, one after another, each ended by a NUL.
      const char* source = reinterpret_cast<const char*>(rec + 1);
      if (sourceName == source) {
        LoggedEvent e;
        e.type = rec->EventType;
        e.id = rec->EventID;
        const char* s = reinterpret_cast<const char*>(rec) + rec->StringOffset;
        for (WORD i = 0; i < rec->NumStrings; ++i) {
          e.strings.emplace_back(s);
          s += strlen(s) + 1;
        }
        out.push_back(std::move(e));
      }
      at += rec->Length;
    }
  }
  CloseEventLog(log);
  return out;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The inside of Wine's L"..." rendering of a wide string, back to the
// program's code page.
std::string DecodeWideLiteral(const std::string& s) {
  std::wstring w;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      w += static_cast<wchar_t>(static_cast<unsigned char>(s[i]));
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': w += L'\n'; break;
      case 'r': w += L'\r'; break;
      case 't': w += L'\t'; break;
      case '"': w += L'"'; break;
      case '\\': w += L'\\'; break;
      default: {
        int v = 0;
        size_t k = 0;
        // Up to four hex digits make one UTF-16 unit: for \72b6, i stands on the 7, k ends at 4
        // and i moves on by 3, leaving the loop's own step to pass the 6.
        for (; k < 4 && i + k < s.size() && Hex(s[i + k]) >= 0; ++k) v = v * 16 + Hex(s[i + k]);
        w += static_cast<wchar_t>(v);
        i += k - 1;
      }
    }
  }
  // WideCharToMultiByte fails on a length of zero, so empty text returns here.
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<LoggedEvent> ParseWineEventLines(const std::string& text) {
  static const char kReport[] = ":fixme:advapi:ReportEventA (";
  static const char kString[] = ":eventlog:ReportEventW L\"";
  std::vector<LoggedEvent> out;
  std::map<std::string, size_t> current;  // thread id -> its latest entry
  std::map<std::string, unsigned> expected;  // thread id -> that entry's string count
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string tid = line.substr(0, line.find(':'));
    if (size_t at = line.find(kReport); at != std::string::npos) {
      unsigned type = 0, count = 0;
      unsigned long id = 0;
      // Starred fields are matched but not counted, so 3 means type, id and string count were all
      // found.
      if (sscanf(line.c_str() + at + strlen(kReport), "%*[^,],0x%x,0x%*x,0x%lx,%*[^,],0x%x", &type, &id, &count) ==
          3) {
        // With a count of 0 no string line will follow, so the entry is complete at once.
        out.push_back({static_cast<WORD>(type), static_cast<DWORD>(id), {}, count == 0});
        current[tid] = out.size() - 1;
        expected[tid] = count;
      }
    } else if (size_t at = line.find(kString); at != std::string::npos) {
      auto it = current.find(tid);
      if (it == current.end()) continue;
      std::string inside = line.substr(at + strlen(kString));
      // The last quote closes the literal; earlier ones are escaped text.
      size_t close = inside.rfind('"');
      if (close != std::string::npos) inside.resize(close);
      LoggedEvent& e = out[it->second];
      e.strings.push_back(DecodeWideLiteral(inside));
      // With two strings expected, the entry stays incomplete after the first and turns complete
      // with the second.
      e.complete = e.strings.size() >= expected[tid];
    }
  }
  return out;
}

std::string WineDebugOutput() {
  std::string file = DebugFileName();
  return file.empty() ? std::string() : ReadFile(file);
}

bool EventsFromWineDebugOutput() { return !DebugFileName().empty() && ReadRealLog("ZNTP").empty(); }

std::vector<LoggedEvent> ReadLoggedEvents(const std::string& sourceName) {
  std::vector<LoggedEvent> real = ReadRealLog(sourceName);
  if (!real.empty() || DebugFileName().empty()) return real;
  // Wine's stubs do not say which source an entry was reported under; every
  // entry of the session is taken.
  return ParseWineEventLines(WineDebugOutput());
}

std::vector<LoggedEvent> LogSince::WithId(DWORD id) const {
  std::vector<LoggedEvent> all = ReadLoggedEvents();
  std::vector<LoggedEvent> out;
  // Relies on the log only growing: with before_ at 5, entries 0 to 4 are passed over.
  for (size_t i = before_; i < all.size(); ++i)
    if (all[i].id == id && all[i].complete) out.push_back(std::move(all[i]));
  return out;
}

size_t LoggedEventCount(DWORD id, const std::string& sourceName) {
  size_t n = 0;
  // Incomplete entries count too, unlike in WithId.
  for (const LoggedEvent& e : ReadLoggedEvents(sourceName)) n += e.id == id;
  return n;
}

}  // namespace wt
