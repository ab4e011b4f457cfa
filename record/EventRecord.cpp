#include "record/EventRecord.h"

#include <cstdio>
#include <iterator>
#include <utility>

#include "guardian/OutcomeKinds.h"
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

EventRecorder::EventRecorder(IEventSink& sink, Clock clock, ErrorDescriber describeError)
    : sink_(sink), clock_(std::move(clock)), describeError_(std::move(describeError)) {}

void EventRecorder::ServiceStarted() { Told({.kind = Outcome::ServiceStarted}); }

void EventRecorder::ServerLaunched(uint32_t pid, const std::string& commandLine) {
  Told({.kind = Outcome::Launched, .pid = pid, .commandLine = commandLine});
}

void EventRecorder::ServerTakenOver(uint32_t pid, const std::vector<uint32_t>& othersLeft) {
  Told({.kind = Outcome::TakenOver, .pid = pid, .othersLeft = othersLeft});
}

void EventRecorder::LaunchRetried(uint32_t error, int32_t retry, int32_t retryCount) {
  Told({.kind = Outcome::LaunchRetried, .error = error, .retry = retry, .retryCount = retryCount});
}

void EventRecorder::GaveUp(int32_t attempts, uint32_t lastError) {
  Told({.kind = Outcome::GaveUp, .error = lastError, .attempts = attempts});
}

void EventRecorder::RestartTimesLeftOut(const std::vector<std::string>& leftOut, const std::vector<int>& times) {
  Told({.kind = Outcome::RestartTimesLeftOut, .leftOut = leftOut, .times = times});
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

EventEntry ServiceStepFailedEntry(const std::string& message, const std::string& error, const std::string& program) {
  return {EventId::ServiceStepFailed, EventType::Warning, {message, error.empty() ? "-" : error, program}};
}

EventEntry ChannelNameTakenEntry(const std::string& pipeName, const std::string& error) {
  return {EventId::ChannelNameTaken, EventType::Warning, {pipeName, error}};
}

namespace {

std::string Listed(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) out += (out.empty() ? "" : ", ") + e;
  return out;
}

}  // namespace

std::string UpdateHumansText(int32_t humans) {
  return humans < 0 ? std::string("人数未知（服务器不回应查询）") : std::to_string(humans);
}

std::string UpdateCheckFaultText(const Outcome& o) {
  // The values of CheckFault (upkeep/UpdateCheck.h), which the record
  // cannot see: NotStarted, TimedOut, ExitCode, NoAppInfo, NoManifest.
  switch (o.checkFault) {
    case 1:
      // Not found, or a path through no folder: the operator's path is wrong.
      if (o.error == 2 || o.error == 3)
        return "更新程序 " + o.program + " 不存在（错误 " + std::to_string(o.error) + "）";
      return "更新程序 " + o.program + " 无法启动（错误 " + std::to_string(o.error) + "）";
    case 2:
      return "更新程序 " + o.program + " 在时限内没有结束，已被结束";
    case 3:
      return "更新程序退出码 " + ExitCodeText(o.exitCode) + (o.text.empty() ? std::string() : "：" + o.text);
    case 4:
      return "更新程序没有给出游戏（app 90）这一分支的版本信息" +
             (o.text.empty() ? std::string() : "：" + o.text);
    case 5:
      return "服务器目录中没有 steamapps\\appmanifest_90.acf（服务器不是由更新程序安装的）";
    default:
      return "-";
  }
}

namespace {

}  // namespace

OutcomeEntry EntryOf(const Outcome& o, const EventRecorder::ErrorDescriber& describe) {
  const OutcomeRow& row = RowOf(o.kind);
  // The platform's code for the outcome's error, with its words when it has them.
  const auto error = [&] { return ErrorText(o.error, describe ? describe(o.error) : std::string()); };
  const std::string pid = std::to_string(o.pid);
  const std::string from = std::to_string(o.oldBuild), to = std::to_string(o.newBuild);
  OutcomeEntry out{{row.event, row.type, {}}, ""};
  std::vector<std::string>& words = out.entry.strings;
  // Each kind's words and the cause that makes its entry new: what changes
  // every time (process id, uptime, retry number) is no cause.
  switch (o.kind) {
    case Outcome::Nothing:
    case Outcome::DiskFree:
    case Outcome::UpdateChecked:
      break;  // no entry
    case Outcome::ServiceStarted:
      break;
    case Outcome::Launched:
      words = {pid, o.commandLine};
      out.cause = o.commandLine;
      break;
    case Outcome::TakenOver:
      words = {pid, ProcessIdsText(o.othersLeft)};
      break;
    case Outcome::LaunchRetried:
      words = {error(), std::to_string(o.retry), std::to_string(o.retryCount)};
      out.cause = std::to_string(o.error);
      break;
    case Outcome::GaveUp:
      words = {std::to_string(o.attempts), error()};
      out.cause = std::to_string(o.error);
      break;
    case Outcome::Relaunching:
      // The cause is how it ended; how long it ran differs every time.
      words = {ExitCodeText(o.exitCode), DurationText(o.uptimeMs), Below(o.lastLines)};
      out.cause = std::to_string(o.exitCode);
      break;
    case Outcome::SwitchedOff:
      words = {pid};
      break;
    case Outcome::NotAnswering:
    case Outcome::UpdateNotAnswering:  // a new build silent past its grace ends as a hung server does
      words = {pid, std::to_string(o.silenceSeconds), Below(o.lastLines)};
      break;
    case Outcome::FilesPermissive:
      // Each file its own cause: the folder's warning does not hold back its program's.
      words = {o.file, o.accounts, o.fix};
      out.cause = o.file;
      break;
    case Outcome::SettingsFileConverted:
      // The check tells each change of the file once; another change is news.
      words = {o.file, o.copy};
      out.cause = o.copy;
      break;
    case Outcome::SettingsFileNotConverted:
      words = {o.file, o.codePoint ? CodePointText(o.codePoint) : error()};
      out.cause = words.back();
      break;
    case Outcome::RestartTimesLeftOut: {
      std::string kept;
      for (int t : o.times) kept += (kept.empty() ? "" : ", ") + TimeOfDayText(t);
      // The cause is the value: another wrong value is news, the same one is not.
      words = {Listed(o.leftOut), kept.empty() ? "-" : kept};
      out.cause = Listed(o.leftOut) + '|' + kept;
      break;
    }
    case Outcome::CoresLeftOut:
      // The cause is the value, as with the restart times.
      words = {Listed(o.leftOut), CoresText(o.affinity)};
      out.cause = words[0] + '|' + words[1];
      break;
    case Outcome::PriorityUnknown: {
      const std::string value = o.leftOut.empty() ? std::string() : o.leftOut.front();
      words = {OrDash(value)};
      out.cause = value;
      break;
    }
    case Outcome::NeverRanReplaced:
      words = {pid, NeverRanText(o.neverRan), DurationText(o.uptimeMs)};
      break;
    case Outcome::GuardedElsewhere:
      words = {o.program};
      out.cause = o.program;
      break;
    case Outcome::SettingsUnreadable:
      words = {error()};
      out.cause = std::to_string(o.error);
      break;
    case Outcome::ScheduledRestart:
      // One cause per scheduled time: two times a minute apart are two entries.
      words = {pid, TimeOfDayText(o.scheduledMinute), o.humans < 0 ? std::string("?") : std::to_string(o.humans),
               std::to_string(o.waitedMinutes)};
      out.cause = std::to_string(o.scheduledMinute);
      break;
    case Outcome::SettingRefused:
    case Outcome::SettingUnknownKey: {
      for (const std::string& s : o.leftOut) words.push_back(OrDash(s));
      const bool refused = o.kind == Outcome::SettingRefused;
      words.resize(refused ? 4 : 1, "-");
      // The key and its value are the cause: the watch tells each value once.
      out.cause = words[0] + '=' + (refused ? words[1] : std::string());
      break;
    }
    case Outcome::ShutdownEnding:
      words = {pid, !o.quitWaitSeconds ? "terminated" : o.graceful ? "quit" : "terminated after the wait"};
      break;
    case Outcome::RemoteConsoleFailed:
      words = {OrDash(o.text)};
      out.cause = o.text;
      break;
    case Outcome::UpdateCheckFailed:
      // The watch tells each change of why once; the text is the cause.
      words = {UpdateCheckFaultText(o)};
      out.cause = words[0];
      break;
    case Outcome::UpdateUnverified:
      words = {from, to, std::to_string(o.silenceSeconds)};
      out.cause = to;
      break;
    case Outcome::UpdateClientOpen:
      // The gate tells each spell once, one per file.
      words = {o.file, o.accounts, o.fix};
      out.cause = o.file;
      break;
    case Outcome::LogSweepRefused:
      // Each refused path its own cause: a folder that stays a link is told
      // at every daily pass.
      words = {o.file, OrDash(o.text)};
      out.cause = o.file;
      break;
    case Outcome::StartedAtStop:
      words = {o.error ? "-" : pid, OrDash(o.commandLine), o.error ? error() : "-"};
      break;
    case Outcome::HeldUpByDialog:
      // The box's words are the cause: a server that keeps failing on the
      // same missing map is told once a minute, another error at once.
      words = {pid, OrDash(o.caption), OrDash(o.text), Below(o.lastLines)};
      out.cause = o.caption + '\n' + o.text;
      break;
    case Outcome::LogRetentionUnreadable: {
      std::string keys;
      for (const std::string& k : o.leftOut) keys += (keys.empty() ? "" : "、") + k;
      words = {keys};
      out.cause = keys;
      break;
    }
    case Outcome::LogRotationHeld:
      words = {o.file, std::to_string(o.waitedMinutes), OrDash(o.text), error()};
      out.cause = o.file;
      break;
    case Outcome::DiskLow:
      // The watch tells each low spell once.
      words = {o.file, BytesText(o.freeBytes), BytesText(o.totalBytes)};
      break;
    case Outcome::UpdateBranchRefused:
      words = {o.leftOut.empty() ? "-" : o.leftOut[0]};
      break;
    // The update's: each build its own cause, so one update is told once
    // and the next at once.
    case Outcome::UpdateFound:
      words = {from, to};
      out.cause = to;
      break;
    case Outcome::UpdateWaiting:
      words = {to, UpdateHumansText(o.humans)};
      out.cause = to;
      break;
    case Outcome::UpdateEnding:
      words = {pid, from, to, std::to_string(o.waitedMinutes)};
      out.cause = to;
      break;
    case Outcome::Updated:
      words = {from, to, DurationText(o.tookMs), std::to_string(o.attempts)};
      out.cause = to;
      break;
    case Outcome::UpdateFailed:
      // Nothing run: the engine's files could not be copied aside.
      if (!o.attempts)
        words = {from, to, "-",
                 o.text.empty() ? "files not copied aside / 引擎文件未能另存: " + (o.error ? error() : std::string())
                                : o.text,
                 "-", "0"};
      else
        words = {from, to, ExitCodeText(o.exitCode), OrDash(o.text), OrDash(o.caption), std::to_string(o.attempts)};
      out.cause = to;
      break;
    case Outcome::UpdateStopped:
      words = {from, to,
               o.updateFailed ? "the client was ended, the files put back / 更新程序已被结束，文件已放回"
                              : "nothing installed yet / 尚未安装",
               OrDash(o.error ? error() : std::string())};
      out.cause = to;
      break;
    case Outcome::UpdateRolledBack: {
      std::string why = o.updateInterrupted
                            ? "the service ended during the update, its files put back at the start / "
                              "更新期间服务中断，启动时已放回文件"
                        : o.updateFailed ? "the install failed / 安装失败"
                                         : "the new build did not answer in time / 新版本在启动宽限时间内无响应";
      // What "the old build" covers: the engine's files, and the game's
      // configuration only where a validating install had it set aside.
      why += "; " + std::to_string(o.filesPutBack) + " files put back: the engine's" +
             (o.configsPutBack ? " and the game's configuration" : "") + " / 已放回 " +
             std::to_string(o.filesPutBack) + " 个文件：引擎文件" + (o.configsPutBack ? "及游戏配置文件" : "");
      words = {from, to, why, OrDash(o.error ? error() : std::string())};
      out.cause = to;
      break;
    }
  }
  return out;
}

EventEntry FilesPermissiveEntry(const Outcome& o) { return EntryOf(o, {}).entry; }

EventEntry SettingsFileEntry(const Outcome& o, const std::string& errorText) {
  return EntryOf(o, [&](uint32_t) { return errorText; }).entry;
}

void EventRecorder::Told(const Outcome& o) {
  const OutcomeRow& row = RowOf(o.kind);
  {
    // An end the guardian made is written as it is made, never again as
    // an unexpected one once the server is seen gone.
    std::lock_guard<std::mutex> hold(lock_);
    if (endsTold_.Again(o)) return;
  }
  if (!row.event) return;
  // Pending summaries go out before the give-up, so the log reads in order.
  if (o.kind == Outcome::GaveUp) FlushAll();
  OutcomeEntry e = EntryOf(o, describeError_);
  Record(std::move(e.entry), e.cause);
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
