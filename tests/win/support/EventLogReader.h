#pragma once
// Reads back what was written to the Application event log.
//
// On Windows the entries are in the log and ReadEventLogA returns them.
// Wine 8 keeps no log at all: RegisterEventSource, ReportEvent, OpenEventLog
// and ReadEventLog are stubs (ReadEventLog always ends with ERROR_HANDLE_EOF).
// What its ReportEventA stub does leave is a line on the "advapi" fixme
// channel with the entry's type and id, and one line per insertion string on
// the "eventlog" channel. A test that runs with
//   WINEDEBUG=-all,+eventlog,fixme+advapi  and  ZN_WINE_DEBUG_FILE=<name>
// (see tests/wine/run-in-wine.sh) gets those lines, from every process of the
// session, services included, in C:\<name>; they are parsed back here.
#include <windows.h>

#include <string>
#include <vector>

namespace wt {

struct LoggedEvent {
  WORD type = 0;
  DWORD id = 0;                      // with its severity bits, as reported
  std::vector<std::string> strings;  // in the program's code page
  // False while Wine is still writing the entry's string lines (or when one
  // of its strings was empty, which leaves no line).
  bool complete = true;
};

// Every entry of source sourceName, oldest first: from the real log when it
// has any, else from Wine's debug output.
std::vector<LoggedEvent> ReadLoggedEvents(const std::string& sourceName = "ZNTP");

// How many of those entries have this id.
size_t LoggedEventCount(DWORD id, const std::string& sourceName = "ZNTP");

// Whether entries are read from Wine's debug output rather than a log.
bool EventsFromWineDebugOutput();

// Wine's debug output so far (empty when the test runs without it).
std::string WineDebugOutput();

// The entries a test caused: those logged after its construction. The
// tests of one program share one log.
class LogSince {
 public:
  LogSince() : before_(ReadLoggedEvents().size()) {}
  // The complete entries with this id logged since, oldest first.
  std::vector<LoggedEvent> WithId(DWORD id) const;

 private:
  size_t before_;
};

// The entries in a piece of Wine's debug output, oldest first. An empty
// insertion string leaves no line and so is missing here.
std::vector<LoggedEvent> ParseWineEventLines(const std::string& debugOutput);

}  // namespace wt
