/*
 * Turns outcomes into event log entries and holds repeats back. Told picks the id, type and texts
 * for an outcome and passes them to Record with a cause. The first entry of an id and cause is
 * written and opens a window; the same pair within kQuietMs is only counted. When the window
 * closes, a Suppressed entry gives the count. The windows are shared state under lock_, and the
 * sink is called with that lock held, so a sink must not call back into the recorder.
 */
#include "guardian/EventRecord.h"

#include <cstdio>
#include <utility>

#include "guardian/RestartSchedule.h"

namespace zn {

// Decimal and hex together, as crash codes are usually known by their hex form: 3221225477 reads
// "3221225477 (0xC0000005)". The longest result is 23 characters, so the buffer holds it.
std::string ExitCodeText(uint32_t code) {
  char buf[32];
  snprintf(buf, sizeof buf, "%lu (0x%08lX)", static_cast<unsigned long>(code), static_cast<unsigned long>(code));
  return buf;
}

// An empty list gives "-", so the entry's text never has a blank in its place.
std::string ProcessIdsText(const std::vector<uint32_t>& ids) {
  if (ids.empty()) return "-";
  std::string out;
  for (uint32_t id : ids) {
    if (!out.empty()) out += ", ";
    out += std::to_string(id);
  }
  return out;
}

// Whole seconds, rounded down, and hours that run on past 24: 3725999 ms gives "1:02:05", and 25
// hours give "25:00:00".
std::string DurationText(uint64_t ms) {
  uint64_t s = ms / 1000;
  char buf[40];
  snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
           static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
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

EventRecorder::EventRecorder(IEventSink& sink, Clock clock, ErrorDescriber describeError)
    : sink_(sink), clock_(std::move(clock)), describeError_(std::move(describeError)) {}

// Without a describer, or when it has no text, the bare number stands.
std::string EventRecorder::Error(uint32_t code) const {
  return ErrorText(code, describeError_ ? describeError_(code) : std::string());
}

void EventRecorder::ServiceStarted() { Record({EventId::ServiceStarted, EventType::Information, {}}, ""); }

// The cause is the command line alone, so launches that differ only in their process id share one
// window.
void EventRecorder::ServerLaunched(uint32_t pid, const std::string& commandLine) {
  Record({EventId::ServerLaunched, EventType::Information, {std::to_string(pid), commandLine}}, commandLine);
}

void EventRecorder::ServerTakenOver(uint32_t pid, const std::vector<uint32_t>& othersLeft) {
  Record({EventId::ServerTakenOver, EventType::Information, {std::to_string(pid), ProcessIdsText(othersLeft)}}, "");
}

// The cause is the error alone: retries 2 and 3 with the error of retry 1 are counted, not
// written, and a different error gets its own entry at once.
void EventRecorder::LaunchRetried(uint32_t error, int32_t retry, int32_t retryCount) {
  Record({EventId::LaunchRetried, EventType::Warning,
          {Error(error), std::to_string(retry), std::to_string(retryCount)}},
         std::to_string(error));
}

void EventRecorder::GaveUp(int32_t attempts, uint32_t lastError) {
  // Closes every window early, so the counts held so far are written ahead of the giving up.
  FlushAll();
  Record({EventId::GaveUp, EventType::Error, {std::to_string(attempts), Error(lastError)}},
         std::to_string(lastError));
}

void EventRecorder::Tick(const TickOutcome& o) {
  Told(o);
  // Needed on ticks that record nothing: without it a finished window's summary would wait for the
  // next entry.
  Flush();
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
      Record({EventId::ServerRelaunched, EventType::Warning, {ExitCodeText(o.exitCode), DurationText(o.uptimeMs)}},
             std::to_string(o.exitCode));
      break;
    case Outcome::SwitchedOff:
      Record({EventId::ServerSwitchedOff, EventType::Information, {std::to_string(o.pid)}}, "");
      break;
    // The silence differs each time, so it stays out of the cause.
    case Outcome::NotAnswering:
      Record({EventId::ServerNotAnswering, EventType::Warning,
              {std::to_string(o.pid), std::to_string(o.silenceSeconds)}},
             "");
      break;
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

// The caller must hold lock_. With all set, windows still inside their quiet time close too.
void EventRecorder::FlushLocked(bool all) {
  uint64_t now = clock_();
  for (auto it = windows_.begin(); it != windows_.end();) {
    const Window& w = it->second;
    if (!all && now - w.start < kQuietMs) {
      ++it;
      continue;
    }
    // The entry that opened the window was written itself and is not in held: four alike give one
    // entry and a summary of 3. A window without repeats closes silently.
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
    // The window's start stays as it was, so a steady repeat cannot keep it open for ever.
    ++it->second.held;
    return;
  }
  windows_.emplace(key, Window{clock_(), entry.id, 0});
  sink_.Write(entry);
}

}  // namespace zn
