#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "guardian/Outcome.h"
#include "guardian/OutcomeSink.h"

namespace zn {

// The guardian's record in the Application event log, under the source of
// its instance ("ZNTP" for the first, the service's name for others): what
// happened to the server and to the guardian, for an operator who wants to
// know why the server restarted at 3 a.m. Entries are built here; writing
// them is the platform's (record/EventLog_win.*).

// The first instance's source.
inline constexpr char kEventSourceName[] = "ZNTP";

// The entry types, with the platform's EVENTLOG_* values.
enum class EventType : uint16_t { Error = 1, Warning = 2, Information = 4 };

// Message ids in the program's message table (record/GuardianEvents.mc),
// severity bits included; Event Viewer shows the low word as the event id.
// The Windows build checks these against the compiled table.
namespace EventId {
inline constexpr uint32_t ServiceStarted = 0x40000001;
inline constexpr uint32_t ServerLaunched = 0x40000002;
inline constexpr uint32_t ServerRelaunched = 0x80000003;
inline constexpr uint32_t ServerSwitchedOff = 0x40000004;
inline constexpr uint32_t ServerNotAnswering = 0x80000005;
inline constexpr uint32_t LaunchRetried = 0x80000006;
inline constexpr uint32_t GaveUp = 0xC0000007;
inline constexpr uint32_t Suppressed = 0x40000008;
inline constexpr uint32_t ScheduledRestart = 0x40000009;
inline constexpr uint32_t ServerTakenOver = 0x4000000A;
// An install refused because another instance on the host guards the same
// server or port, or every instance name is taken; written by the refused
// copy's silent install.
inline constexpr uint32_t InstallRefusedSameServer = 0x8000000B;
inline constexpr uint32_t InstallRefusedSamePort = 0x8000000C;
inline constexpr uint32_t InstallRefusedFull = 0x8000000D;
// A server found running from the program file had never run: terminated
// and replaced instead of taken over.
inline constexpr uint32_t ServerNeverRan = 0x8000000E;
// Another guardian of this host guards the program file: nothing launched.
inline constexpr uint32_t GuardedElsewhere = 0x8000000F;
// The settings file exists but could not be read: the last settings stay.
inline constexpr uint32_t SettingsUnreadable = 0x80000010;
// The status endpoint's port cannot be had; the guardian guards on.
inline constexpr uint32_t StatusCannotListen = 0x80000018;
// An install refused because another instance serves its status on the same
// port; written as the two above are.
inline constexpr uint32_t InstallRefusedSameStatusPort = 0x80000019;
// The settings file was saved as UTF-8: converted to GBK with the original
// kept beside it, or left as it is for a character GBK does not have.
inline constexpr uint32_t SettingsFileConverted = 0x40000011;
inline constexpr uint32_t SettingsFileNotConverted = 0x80000013;
// Entries of "定时重启" that are not times and are ignored.
inline constexpr uint32_t RestartTimesLeftOut = 0x80000012;
// A message box of the server's stayed up (dialog/ErrorDialog.h): the
// server was terminated and is started again.
inline constexpr uint32_t ServerHeldUpByDialog = 0x80000016;
// Someone but the system and the administrators may change the server's
// program or its folder (found at install and before launches, once a day
// per file); the install could not give the guardian's own files their list.
inline constexpr uint32_t FilesPermissive = 0x8000001C;
inline constexpr uint32_t FileNotProtected = 0x8000001D;
// The alerts' own failures: an address that takes no alert, and alerts
// dropped because they came faster than they could be sent.
inline constexpr uint32_t AlertFailing = 0x8000001A;
inline constexpr uint32_t AlertsDropped = 0x8000001B;
// Another process holds the local channel's pipe name; the guardian asks for
// it again every second.
inline constexpr uint32_t ChannelNameTaken = 0x8000001E;
// Entries of "CPU亲和" that name no core of the host, and a "进程优先级" that
// is none of the words: ignored, the server launched all the same.
inline constexpr uint32_t CoresLeftOut = 0x80000021;
inline constexpr uint32_t PriorityUnknown = 0x80000022;
// The server folder's volume is low on free space (once a spell).
inline constexpr uint32_t DiskLow = 0x8000001F;
// The game's update through its client (upkeep/UpdateWatch.h): a newer build
// found, waiting for an empty server, the server ended for it, installed,
// failed, and the old build put back.
inline constexpr uint32_t UpdateFound = 0x40000023;
inline constexpr uint32_t UpdateWaiting = 0x40000024;
inline constexpr uint32_t UpdateEnding = 0x40000025;
inline constexpr uint32_t Updated = 0x40000026;
inline constexpr uint32_t UpdateFailed = 0xC0000027;
inline constexpr uint32_t UpdateRolledBack = 0x80000028;
// The service stopped while the server was down for the update: the old
// build's files are in place for the next start.
inline constexpr uint32_t UpdateStopped = 0x80000029;
// "更新分支" is no branch name: no updates are looked for until it is mended.
inline constexpr uint32_t UpdateBranchRefused = 0x8000002A;
// The deletion of old logs refused a folder or a file: a link, a folder
// outside the server folder, no plain file. Nothing there was deleted.
inline constexpr uint32_t LogSweepRefused = 0x8000002F;
// Someone but the system and the administrators may change the update
// client or its folder: no check and no install runs (once a spell).
inline constexpr uint32_t UpdateClientOpen = 0x80000030;
}  // namespace EventId

// The number Event Viewer shows for an id.
inline constexpr uint32_t ShownEventId(uint32_t id) { return id & 0xFFFF; }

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
// "2" or, when the platform has a text for it, "2 (text)".
std::string ErrorText(uint32_t code, const std::string& systemText);

// Entry 30: the pipe's name, the error (ErrorText).
EventEntry ChannelNameTakenEntry(const std::string& pipeName, const std::string& error);

// Entry 28 for a FilesPermissive outcome: the file, the accounts, the fix.
EventEntry FilesPermissiveEntry(const Outcome& outcome);
// Its entry: the file and its copy, or the file and why it stayed UTF-8
// (the code point GBK lacks, or the write's error with its text).
EventEntry SettingsFileEntry(const Outcome& outcome, const std::string& errorText);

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
  std::string Error(uint32_t code) const;

  IEventSink& sink_;
  Clock clock_;
  ErrorDescriber describeError_;
  std::mutex lock_;
  std::map<std::string, Window> windows_;  // by kind and cause
};

}  // namespace zn
