#include "record/EventRecord.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "record/ExitCodeWords.h"
#include "framework/LocalTime.h"
#include "process/Placement.h"
#include "settings/SettingsEncoding.h"

namespace zn {

std::string ExitCodeText(uint32_t code) {
  char buf[32];
  snprintf(buf, sizeof buf, "%lu (0x%08lX", static_cast<unsigned long>(code), static_cast<unsigned long>(code));
  std::string out = buf;
  if (const ExitCodeWords* words = WordsForExitCode(code))
    out = out + ", " + words->english + " / " + words->chinese;
  return out + ")";
}

std::string ProcessIdsText(const std::vector<uint32_t>& ids) {
  if (ids.empty()) return "-";
  std::string out;
  for (uint32_t id : ids) {
    if (!out.empty()) out += ", ";
    out += std::to_string(id);
  }
  return out;
}

std::string DurationText(uint64_t ms) {
  uint64_t s = ms / 1000;
  char buf[40];
  snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
           static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
  return buf;
}

std::string LastLinesText(const std::vector<std::string>& lines) {
  if (lines.empty()) return {};
  std::string out = "\r\nqconsole.log:";
  for (const std::string& line : lines) out += "\r\n" + line;
  return out;
}

std::string BytesText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char buf[32];
  if (unit == 0)
    snprintf(buf, sizeof buf, "%llu B", static_cast<unsigned long long>(bytes));
  else
    snprintf(buf, sizeof buf, "%.1f %s", value, kUnits[unit]);
  return buf;
}

std::string NeverRanText(NeverRanReason why) {
  switch (why) {
    case NeverRanReason::NoCpuTime:
      return "未使用过处理器时间";
    case NeverRanReason::AllThreadsSuspended:
      return "所有线程均被挂起";
    case NeverRanReason::None:
      break;
  }
  return "-";
}

std::string ErrorText(uint32_t code, const std::string& systemText) {
  std::string out = std::to_string(code);
  if (!systemText.empty()) out += " (" + systemText + ")";
  return out;
}

namespace {

// An empty insertion string is easily lost on its way to the viewer.
std::string OrDash(const std::string& text) { return text.empty() ? std::string("-") : text; }

// The last lines below an entry's text; for none a blank, which the viewer
// shows as nothing, since an empty string could go missing.
std::string Below(const std::vector<std::string>& lines) {
  return lines.empty() ? std::string(" ") : LastLinesText(lines);
}

}  // namespace

EventEntry SettingsFileEntry(const Outcome& o, const std::string& errorText) {
  if (o.kind == Outcome::SettingsFileConverted)
    return {EventId::SettingsFileConverted, EventType::Information, {o.file, o.copy}};
  return {EventId::SettingsFileNotConverted, EventType::Warning,
          {o.file, o.codePoint ? CodePointText(o.codePoint) : ErrorText(o.error, errorText)}};
}

EventRecorder::EventRecorder(IEventSink& sink, Clock clock, ErrorDescriber describeError)
    : sink_(sink), clock_(std::move(clock)), describeError_(std::move(describeError)) {}

std::string EventRecorder::Error(uint32_t code) const {
  return ErrorText(code, describeError_ ? describeError_(code) : std::string());
}

void EventRecorder::ServiceStarted() { Record({EventId::ServiceStarted, EventType::Information, {}}, ""); }

void EventRecorder::ServerLaunched(uint32_t pid, const std::string& commandLine) {
  Record({EventId::ServerLaunched, EventType::Information, {std::to_string(pid), commandLine}}, commandLine);
}

void EventRecorder::ServerTakenOver(uint32_t pid, const std::vector<uint32_t>& othersLeft) {
  Record({EventId::ServerTakenOver, EventType::Information, {std::to_string(pid), ProcessIdsText(othersLeft)}}, "");
}

void EventRecorder::LaunchRetried(uint32_t error, int32_t retry, int32_t retryCount) {
  Record({EventId::LaunchRetried, EventType::Warning,
          {Error(error), std::to_string(retry), std::to_string(retryCount)}},
         std::to_string(error));
}

void EventRecorder::GaveUp(int32_t attempts, uint32_t lastError) {
  FlushAll();
  Record({EventId::GaveUp, EventType::Error, {std::to_string(attempts), Error(lastError)}},
         std::to_string(lastError));
}

void EventRecorder::RestartTimesLeftOut(const std::vector<std::string>& leftOut, const std::vector<int>& times) {
  std::string entries, kept;
  for (const std::string& e : leftOut) entries += (entries.empty() ? "" : ", ") + e;
  for (int t : times) kept += (kept.empty() ? "" : ", ") + TimeOfDayText(t);
  // The cause is the value: another wrong value is news, the same one is not.
  Record({EventId::RestartTimesLeftOut, EventType::Warning, {entries, kept.empty() ? "-" : kept}}, entries + '|' + kept);
}

void EventRecorder::AlertFailing(const std::string& address, const std::string& reason) {
  Record({EventId::AlertFailing, EventType::Warning, {address, reason}}, address);
}

void EventRecorder::AlertsDropped(uint64_t count) {
  Record({EventId::AlertsDropped, EventType::Warning, {std::to_string(count)}}, "");
}

void EventRecorder::Tick(const TickOutcome& o) {
  Told(o);
  Flush();
}

EventEntry ChannelNameTakenEntry(const std::string& pipeName, const std::string& error) {
  return {EventId::ChannelNameTaken, EventType::Warning, {pipeName, error}};
}

EventEntry FilesPermissiveEntry(const Outcome& o) {
  return {EventId::FilesPermissive, EventType::Warning, {o.file, o.accounts, o.fix}};
}

EventEntry UpdateEntry(const Outcome& o, const std::string& error) {
  const std::string from = std::to_string(o.oldBuild), to = std::to_string(o.newBuild);
  switch (o.kind) {
    case Outcome::UpdateFound:
      return {EventId::UpdateFound, EventType::Information, {from, to}};
    case Outcome::UpdateWaiting:
      return {EventId::UpdateWaiting, EventType::Information, {to, std::to_string(o.humans)}};
    case Outcome::UpdateEnding:
      return {EventId::UpdateEnding, EventType::Information,
              {std::to_string(o.pid), from, to, std::to_string(o.waitedMinutes)}};
    case Outcome::Updated:
      return {EventId::Updated, EventType::Information, {from, to, DurationText(o.tookMs), std::to_string(o.attempts)}};
    case Outcome::UpdateFailed: {
      // Nothing run: the engine's files could not be copied aside.
      if (!o.attempts)
        return {EventId::UpdateFailed, EventType::Error,
                {from, to, "-", "files not copied aside / 引擎文件未能另存: " + error, "-", "0"}};
      return {EventId::UpdateFailed, EventType::Error,
              {from, to, ExitCodeText(o.exitCode), OrDash(o.text), OrDash(o.caption), std::to_string(o.attempts)}};
    }
    case Outcome::UpdateStopped:
      return {EventId::UpdateStopped, EventType::Warning,
              {from, to,
               o.updateFailed ? "the client was ended, the files put back / 更新程序已被结束，文件已放回"
                              : "nothing installed yet / 尚未安装",
               OrDash(error)}};
    default:
      return {EventId::UpdateRolledBack, EventType::Warning,
              {from, to,
               o.updateFailed ? "the install failed / 安装失败"
                              : "the new build did not answer in time / 新版本在启动宽限时间内无响应",
               OrDash(error)}};
  }
}

void EventRecorder::Told(const Outcome& o) {
  switch (o.kind) {
    case Outcome::Nothing:
      break;
    case Outcome::ServiceStarted:
      ServiceStarted();
      break;
    case Outcome::Launched:
      ServerLaunched(o.pid, o.commandLine);
      break;
    case Outcome::TakenOver:
      ServerTakenOver(o.pid, o.othersLeft);
      break;
    case Outcome::LaunchRetried:
      LaunchRetried(o.error, o.retry, o.retryCount);
      break;
    case Outcome::GaveUp:
      GaveUp(o.attempts, o.error);
      break;
    case Outcome::Relaunching:
      // The cause is how it ended; how long it ran differs every time.
      Record({EventId::ServerRelaunched, EventType::Warning,
              {ExitCodeText(o.exitCode), DurationText(o.uptimeMs), Below(o.lastLines)}},
             std::to_string(o.exitCode));
      break;
    case Outcome::SwitchedOff:
      Record({EventId::ServerSwitchedOff, EventType::Information, {std::to_string(o.pid)}}, "");
      break;
    case Outcome::NotAnswering:
    case Outcome::UpdateNotAnswering:  // a new build silent past its grace ends as a hung server does
      Record({EventId::ServerNotAnswering, EventType::Warning,
              {std::to_string(o.pid), std::to_string(o.silenceSeconds), Below(o.lastLines)}},
             "");
      break;
    case Outcome::FilesPermissive:
      // Each file its own cause: the folder's warning does not hold back its program's.
      Record(FilesPermissiveEntry(o), o.file);
      break;
    case Outcome::SettingsFileConverted:
    case Outcome::SettingsFileNotConverted: {
      const EventEntry entry = SettingsFileEntry(o, o.error && describeError_ ? describeError_(o.error) : std::string());
      // The check tells each change of the file once; another change is news.
      Record(entry, entry.strings.back());
      break;
    }
    case Outcome::RestartTimesLeftOut:
      RestartTimesLeftOut(o.leftOut, o.times);
      break;
    case Outcome::CoresLeftOut: {
      std::string entries;
      for (const std::string& e : o.leftOut) entries += (entries.empty() ? "" : ", ") + e;
      const std::string kept = CoresText(o.affinity);
      // The cause is the value, as with the restart times.
      Record({EventId::CoresLeftOut, EventType::Warning, {entries, kept}}, entries + '|' + kept);
      break;
    }
    case Outcome::PriorityUnknown: {
      const std::string value = o.leftOut.empty() ? std::string() : o.leftOut.front();
      Record({EventId::PriorityUnknown, EventType::Warning, {OrDash(value)}}, value);
      break;
    }
    case Outcome::NeverRanReplaced:
      Record({EventId::ServerNeverRan, EventType::Warning,
              {std::to_string(o.pid), NeverRanText(o.neverRan), DurationText(o.uptimeMs)}},
             "");
      break;
    case Outcome::GuardedElsewhere:
      Record({EventId::GuardedElsewhere, EventType::Warning, {o.program}}, o.program);
      break;
    case Outcome::SettingsUnreadable:
      Record({EventId::SettingsUnreadable, EventType::Warning, {Error(o.error)}}, std::to_string(o.error));
      break;
    case Outcome::ScheduledRestart:
      // One cause per scheduled time: two times a minute apart are two entries.
      Record({EventId::ScheduledRestart, EventType::Information,
              {std::to_string(o.pid), TimeOfDayText(o.scheduledMinute),
               o.humans < 0 ? std::string("?") : std::to_string(o.humans), std::to_string(o.waitedMinutes)}},
             std::to_string(o.scheduledMinute));
      break;
    case Outcome::UpdateFound:
    case Outcome::UpdateWaiting:
    case Outcome::UpdateEnding:
    case Outcome::Updated:
    case Outcome::UpdateFailed:
    case Outcome::UpdateRolledBack:
    case Outcome::UpdateStopped: {
      const EventEntry entry = UpdateEntry(o, o.error ? Error(o.error) : std::string());
      // Each build its own cause: one update is told once, the next at once.
      Record(entry, std::to_string(o.newBuild));
      break;
    }
    case Outcome::UpdateChecked:
      // A check with nothing to do is no news; the figures show the build.
      break;
    case Outcome::UpdateBranchRefused:
      Record({EventId::UpdateBranchRefused, EventType::Warning, {o.leftOut.empty() ? "-" : o.leftOut[0]}}, "");
      break;
    case Outcome::HeldUpByDialog:
      // The box's words are the cause: a server that keeps failing on the
      // same missing map is told once a minute, another error at once.
      Record({EventId::ServerHeldUpByDialog, EventType::Warning,
              {std::to_string(o.pid), OrDash(o.caption), OrDash(o.text), Below(o.lastLines)}},
             o.caption + '\n' + o.text);
      break;
    case Outcome::DiskFree:
      break;
    case Outcome::UpdateClientOpen:
      // The gate tells each spell once, one per file.
      Record({EventId::UpdateClientOpen, EventType::Warning, {o.file, o.accounts, o.fix}}, o.file);
      break;
    case Outcome::LogSweepRefused:
      // Each refused path its own cause: a folder that stays a link is told
      // at every daily pass.
      Record({EventId::LogSweepRefused, EventType::Warning, {o.file, OrDash(o.text)}}, o.file);
      break;
    case Outcome::DiskLow:
      // The watch tells each low spell once.
      Record({EventId::DiskLow, EventType::Warning, {o.file, BytesText(o.freeBytes), BytesText(o.totalBytes)}}, "");
      break;
  }
}

void EventRecorder::Flush() {
  std::lock_guard<std::mutex> hold(lock_);
  FlushLocked(false);
}

void EventRecorder::FlushAll() {
  std::lock_guard<std::mutex> hold(lock_);
  FlushLocked(true);
}

void EventRecorder::FlushLocked(bool all) {
  uint64_t now = clock_();
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& w = it->second;
    if (!all && now - w.start < kQuietMs) {
      ++it;
      continue;
    }
    if (w.held > 0)
      sink_.Write({EventId::Suppressed,
                   EventType::Information,
                   {std::to_string(w.held), std::to_string(ShownEventId(w.id)), std::to_string((now - w.start) / 1000)}});
    it = windows_.erase(it);
  }
}

void EventRecorder::Record(EventEntry entry, const std::string& cause) {
  std::lock_guard<std::mutex> hold(lock_);
  // A minute that has just ended gets its summary before the entry that
  // follows it, so the log stays in the order things happened.
  FlushLocked(false);
  std::string key = std::to_string(entry.id) + '|' + cause;
  auto it = windows_.find(key);
  if (it != windows_.end()) {
    ++it->second.held;
    return;
  }
  windows_.emplace(key, Window{clock_(), entry.id, 0});
  sink_.Write(entry);
}

}  // namespace zn
