#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "guardian/EventIds.h"
#include "guardian/Outcome.h"
#include "guardian/OutcomeKinds.h"
#include "guardian/OutcomeSink.h"

namespace zn {

// The guardian's record in the Application event log, under the source of
// its instance ("ZNTP" for the first, the service's name for others): what
// happened to the server and to the guardian, for an operator who wants to
// know why the server restarted at 3 a.m. Entries are built here; writing
// them is the platform's (record/EventLog_win.*).

// The first instance's source.
inline constexpr char kEventSourceName[] = "ZNTP";


// One entry as ReportEvent takes it: id, type and the insertion strings
// (%1, %2 ... of the message text), in the program's code page.
struct EventEntry {
  uint32_t id = 0;
  EventType type = EventType::Information;
  std::vector<std::string> strings;
  bool operator==(const EventEntry&) const = default;
};

class IEventSink {
 public:
  virtual ~IEventSink() = default;
  // Failures are the platform's business: the record never reports them.
  virtual void Write(const EventEntry& entry) = 0;
};

// "259 (0x00000103)": decimal for the small codes a program picks itself,
// hex for the status codes a crash leaves, and for the common crashes their
// words: "3221225477 (0xC0000005, access violation / 访问冲突)".
std::string ExitCodeText(uint32_t code);
// "812, 1020"; "-" for none, since an empty insertion string is easily lost.
std::string ProcessIdsText(const std::vector<uint32_t>& ids);
// "H:MM:SS", hours not wrapped at a day.
std::string DurationText(uint64_t ms);
// The server's last lines as they follow an entry's text: a line break,
// "qconsole.log:" (the file they come from, the same in every language),
// then each line on a line of its own; empty for none (the entry then
// carries a blank in its place).
std::string LastLinesText(const std::vector<std::string>& lines);
// "812.5 MB", "3.2 GB": a size as an operator reads it.
std::string BytesText(uint64_t bytes);
// Why a server counts as never having run, as the entry says it.
std::string NeverRanText(NeverRanReason why);
// Why an update's check failed, in words: "更新程序 C:\steamcmd\steamcmd.exe
// 不存在（错误 2）", "没有 appmanifest_90.acf ...", "更新程序退出码 ...".
std::string UpdateCheckFaultText(const Outcome& failed);
// The people on as an update's wait says it: "3", or "人数未知（...）" for a
// server that did not answer.
std::string UpdateHumansText(int32_t humans);

// "2" or, when the platform has a text for it, "2 (text)".
std::string ErrorText(uint32_t code, const std::string& systemText);

// Entry 20: the step's message as the window shows it, the error
// (ErrorText, blank when the platform gave none), the program.
EventEntry ServiceStepFailedEntry(const std::string& message, const std::string& error, const std::string& program);

// Entry 30: the pipe's name, the error (ErrorText).
EventEntry ChannelNameTakenEntry(const std::string& pipeName, const std::string& error);

// Entry 28 for a FilesPermissive outcome: the file, the accounts, the fix.
EventEntry FilesPermissiveEntry(const Outcome& outcome);
// Its entry: the file and its copy, or the file and why it stayed UTF-8
// (the code point GBK lacks, or the write's error with its text).
EventEntry SettingsFileEntry(const Outcome& outcome, const std::string& errorText);

// An outcome's entry, its id and type as the kind's row names them (none
// for a kind without), and the cause that tells it from an identical one.
struct OutcomeEntry {
  EventEntry entry;
  std::string cause;
};
OutcomeEntry EntryOf(const Outcome& outcome, const std::function<std::string(uint32_t)>& describeError);

// The outcomes of the tick, as the record's own callers name them.
using TickOutcome = Outcome;

// Builds the entries and keeps a server that dies every second from flooding
// the log: an entry identical to one written less than a minute ago is not
// written but counted, and once that minute is over one summary entry says
// how many were held back. "Identical" means the same kind for the same
// cause; what changes every time (process id, uptime, retry number) does not
// make an entry new. Safe to call from the service thread and the timer.
// The guardian's first outcome sink: the hold-back is its own, so it never
// makes the tick wait on anything but its own short lock and the log write.
class EventRecorder final : public IOutcomeSink {
 public:
  using Clock = std::function<uint64_t()>;                    // milliseconds, never going back
  using ErrorDescriber = std::function<std::string(uint32_t)>;  // the platform's text for an error

  static constexpr uint64_t kQuietMs = 60000;

  EventRecorder(IEventSink& sink, Clock clock, ErrorDescriber describeError = {});

  void ServiceStarted();
  void ServerLaunched(uint32_t pid, const std::string& commandLine);
  // A server already running from the program file was taken over instead of
  // launching another; othersLeft are the ids of further processes from the
  // same file, left alone, oldest first.
  void ServerTakenOver(uint32_t pid, const std::vector<uint32_t>& othersLeft);
  // A launch attempt failed with error and the launcher tries again: this is
  // retry number retry (1-based) of retryCount allowed.
  void LaunchRetried(uint32_t error, int32_t retry, int32_t retryCount);
  // The launcher gives up after attempts creation attempts and removes the
  // service. Pending summaries go out first, so the log reads in order.
  void GaveUp(int32_t attempts, uint32_t lastError);
  // Entries of the restart times that are not times (leftOut, as read) and
  // the times that count. The value's reader tells each value once.
  void RestartTimesLeftOut(const std::vector<std::string>& leftOut, const std::vector<int>& times);
  // An alert could not be delivered to address (which names no token) for
  // reason; the alerts write it at most once an hour per address.
  void AlertFailing(const std::string& address, const std::string& reason);
  // count alerts were dropped unsent, their queue being full.
  void AlertsDropped(uint64_t count);
  // The entry for a tick's outcome (none for Nothing), then the summaries
  // whose minute has passed: the tick is the record's clock.
  void Tick(const TickOutcome& outcome);

  // As a sink: each outcome its entry; a tick the summaries whose minute is
  // over; the end every summary still held.
  void Told(const Outcome& outcome) override;
  void Tick() override { Flush(); }
  void Ending() override { FlushAll(); }

  // The summaries whose minute has passed.
  void Flush();
  // Every pending summary now, minute over or not: the guardian is ending.
  void FlushAll();

 private:
  struct Window {
    uint64_t start = 0;  // when the entry that opened it was written
    uint32_t id = 0;
    uint64_t held = 0;  // identical entries not written since
  };

  void Record(EventEntry entry, const std::string& cause);
  void FlushLocked(bool all);

  IEventSink& sink_;
  Clock clock_;
  ErrorDescriber describeError_;
  std::mutex lock_;
  std::map<std::string, Window> windows_;  // by kind and cause
  EndsTold endsTold_;
};

}  // namespace zn
