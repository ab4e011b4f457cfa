/*
 * Turns the gathered state of the instances into the console text, the JSON document and the exit
 * code, and carries one guardian's figures across its channel as "key=value" lines. FiguresPayload
 * and FiguresDetailPayload write those lines and ParseFiguresPayload reads them back, so a key or
 * its format has to change on both sides together. Free text travels as hex, so nothing in it can
 * be taken for a line end. StatusText and StatusJson walk the same list and choose their words by
 * where the figures came from and whether the settings file was read. The functions here keep no
 * state between calls; local time and UTF-8 conversion are handed in by the caller.
 */
#include "status/StatusReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "framework/CommandLine.h"
#include "framework/JsonText.h"
#include "process/Placement.h"

namespace zn {
namespace {

// Why the guardian's own figures are not shown, after "守护者数据".
const char* MissingFigures(FiguresSource source) {
  switch (source) {
    case FiguresSource::NeedsAdmin:
      return kMsgNeedsAdmin;
    case FiguresSource::NotTheGuardian:
      return kMsgNotTheGuardian;
    // Every other source ends here, also a guardian that was never reached or whose answer did not
    // parse, since AskGuardian then leaves the source as it was.
    default:
      return kMsgUnavailable;
  }
}

// The reasons as the console names them, in the order of kRestartReasonNames.
constexpr const char* kReasonText[] = {"服务器结束", "无响应", "关闭", "定时重启", "接管", "错误窗口", "更新"};
// The texts are picked by the reason's value, so a reason added without a text here has to stop
// the build rather than index past the table.
static_assert(std::size(kReasonText) == kRestartReasons);

// The service states in the order of the platform's values, 1 to 7.
constexpr const char* kStateNames[] = {"stopped", "start_pending", "stop_pending", "running",
                                       "continue_pending", "pause_pending", "paused"};
// Runs in step with kStateNames: both are read at state - 1, so state 4 is index 3, "running" in
// one and "运行中" in the other.
constexpr const char* kStateText[] = {"已停止", "正在启动", "正在停止", "运行中", "正在继续", "正在暂停", "已暂停"};

// Plain decimal digits only: an empty text, a sign or a space is refused. `out` is written only on
// success, so a caller's default survives a bad value.
bool ToNumber(std::string_view text, uint64_t& out) {
  // The largest 64-bit number, 18446744073709551615, has 20 digits.
  if (text.empty() || text.size() > 20) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // A number beyond 64 bits is no figure of a guardian's.
    if (n > (UINT64_MAX - digit) / 10) return false;
    // Cannot wrap after the test above. With n at 1844674407370955161, a digit of 5 passes and
    // gives the largest value, while for 6 the limit drops to 1844674407370955160 and the number
    // is refused.
    n = n * 10 + digit;
  }
  out = n;
  return true;
}

// A time in seconds since 1970, as the figures keep it.
bool ToTime(std::string_view text, int64_t& out) {
  uint64_t v = 0;
  // The upper bound keeps the cast below from producing a negative time.
  if (!ToNumber(text, v) || v > static_cast<uint64_t>(INT64_MAX)) return false;
  out = static_cast<int64_t>(v);
  return true;
}

const char* Bool(bool b) { return b ? "true" : "false"; }

// "，CPU 0-3，优先级 高" for what the guardian set, nothing for the rest.
std::string PlacementText(const FiguresSnapshot& f) {
  // Zero means "not set" for all three. Each piece brings its own leading comma, so the result can
  // follow the uptime directly, and is empty when nothing was set.
  std::string out;
  if (f.affinity) out += "，CPU " + CoresText(f.affinity);
  if (f.priorityClass) out += std::string("，优先级 ") + PriorityWord(f.priorityClass);
  if (f.build) out += "，版本 " + std::to_string(f.build);
  return out;
}

// Two lowercase digits for each byte: a line feed becomes "0a", so it cannot split the payload's
// line.
std::string Hex(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte above 127 would otherwise be negative and
    // index before the table.
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// Lowercase only, as Hex writes it; -1 marks anything else.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The reverse of Hex: "e4" is 14 * 16 + 4 = 228. Empty text is valid and gives an empty string.
// After a bad digit `out` holds what was decoded so far, which does no harm because
// ParseFiguresPayload then drops the whole snapshot.
bool Unhex(std::string_view text, std::string& out) {
  if (text.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// Leaves `out` alone when the name is unknown; the last_reason key relies on that to keep its
// default.
bool ReasonNamed(std::string_view name, RestartReason& out) {
  for (size_t i = 0; i < kRestartReasons; ++i)
    if (name == kRestartReasonNames[i]) {
      out = static_cast<RestartReason>(i);
      return true;
    }
  return false;
}

// "n0,n1,...,n23": one reason's counts, the hour now first.
bool ParseDay(std::string_view text, DayOfRestarts& day, size_t reason) {
  for (size_t h = 0; h < kDayHours; ++h) {
    const size_t comma = text.find(',');
    uint64_t v = 0;
    // Without a comma the position is npos, and substr then takes the whole rest, which is how the
    // last number is read.
    if (!ToNumber(text.substr(0, comma), v) || v > UINT32_MAX) return false;
    day[h][reason] = static_cast<uint32_t>(v);
    // A comma must be absent at the last hour and only there. Absent earlier means too few
    // numbers, present at the last means too many, and both refuse the value.
    if ((comma == std::string_view::npos) != (h + 1 == kDayHours)) return false;
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

// The keys only the detail payload has; false when the value is not of the
// key's shape. `known` says whether the key is one of them.
bool ParseDetailKey(std::string_view key, std::string_view text, FiguresSnapshot& f, bool& known) {
  known = true;
  uint64_t v = 0;
  if (key == "last_end") {
    // The last_end keys may come in any order: whichever arrives first creates the record, and the
    // others fill it in.
    if (!f.lastEnd) f.lastEnd = LastEnd{};
    return ToTime(text, f.lastEnd->at);
  }
  if (key == "last_end_reason") {
    if (!f.lastEnd) f.lastEnd = LastEnd{};
    return ReasonNamed(text, f.lastEnd->reason);
  }
  if (key == "last_exit_code") {
    // The exit code stays empty when its key is absent, so an unknown code differs from an exit
    // code of 0.
    if (!ToNumber(text, v) || v > UINT32_MAX) return false;
    if (!f.lastEnd) f.lastEnd = LastEnd{};
    f.lastEnd->exitCode = static_cast<uint32_t>(v);
    return true;
  }
  if (key == "switched_off" || key == "gave_up") {
    if (!ToNumber(text, v)) return false;
    (key == "gave_up" ? f.gaveUp : f.switchedOff) = v != 0;
    return true;
  }
  if (key == "dialog_caption") return Unhex(text, f.dialogCaption);
  // This key and update_state are in the plain payload too. They are handled here because their
  // values are not numbers and would fail the number check in ParseFiguresPayload.
  if (key == "update_problem") return Unhex(text, f.update.problem);
  if (key == "update_state") {
    for (size_t i = 0; i < kUpdateStates; ++i)
      if (text == kUpdateStateNames[i]) {
        f.update.state = static_cast<UpdateState>(i);
        return true;
      }
    // A state a later build names: none that this one can tell.
    return true;
  }
  if (key == "dialog_text") return Unhex(text, f.dialogText);
  if (key == "last_line") {
    // One line more than the limit refuses the whole payload, so FiguresDetailPayload must cut its
    // list to the same limit.
    if (f.lastLines.size() >= kLastLinesMax) return false;
    return Unhex(text, f.lastLines.emplace_back());
  }
  if (key.starts_with("day_")) {
    RestartReason r;
    // Drops the four characters of "day_". An unknown reason fails the payload here, unlike an
    // unknown "restarts_" name, which is passed over.
    return ReasonNamed(key.substr(4), r) && ParseDay(text, f.lastDay, static_cast<size_t>(r));
  }
  // Not a failure: true with `known` false tells the caller to try the key as one of the number
  // keys.
  known = false;
  return true;
}

// A settings file that could not be read: its name in the JSON, and why
// nothing was asked, in the text's words.
struct NotReadRow {
  SettingsState state;
  const char* name;
  const char* why;
};
constexpr NotReadRow kNotRead[] = {
    {SettingsState::Missing, "missing", "未查询：ZNTP.INI 不存在"},
    {SettingsState::Refused, "refused", "未查询：无权读取 ZNTP.INI"},
    {SettingsState::Unreadable, "unreadable", "未查询：无法读取 ZNTP.INI"},
};

const NotReadRow& NotReadOf(SettingsState s) {
  for (const NotReadRow& row : kNotRead)
    if (row.state == s) return row;
  // The last row also answers for a state that has no row, so Unreadable has to stay last in the
  // table.
  return kNotRead[std::size(kNotRead) - 1];
}


}  // namespace

const char* ServiceStateText(uint32_t state) {
  // State 0 is what StateOf reports when the service cannot be opened or queried; it and anything
  // past the table are given as unknown.
  return state >= 1 && state <= std::size(kStateText) ? kStateText[state - 1] : "未知";
}

// The index is not checked, so the value must be one of the named reasons. ReasonNamed yields no
// others.
const char* RestartReasonText(RestartReason reason) { return kReasonText[static_cast<size_t>(reason)]; }

std::string NotAskedText(const InstanceStatus& i) {
  std::string out = NotReadOf(i.settings).why;
  // The other two states already name their cause; only this one needs the system's error number
  // to tell more.
  if (i.settings == SettingsState::Unreadable) out += "（错误 " + std::to_string(i.settingsError) + "）";
  return out;
}

// The JSON's counterpart of ServiceStateText, in fixed English words that a program can compare.
const char* ServiceStateName(uint32_t state) {
  return state >= 1 && state <= std::size(kStateNames) ? kStateNames[state - 1] : "unknown";
}

// Hours are not folded into days, and part of a second is dropped: 93784500 ms is 93784 s and
// reads "26:03:04".
std::string UptimeText(uint64_t ms) {
  const uint64_t s = ms / 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu:%02u:%02u", static_cast<unsigned long long>(s / 3600),
                static_cast<unsigned>(s / 60 % 60), static_cast<unsigned>(s % 60));
  return buf;
}

std::string FiguresPayload(const FiguresSnapshot& f) {
  std::string out;
  auto put = [&out](const std::string& key, uint64_t value) { out += key + "=" + std::to_string(value) + "\n"; };
  put("running", f.running);
  put("pid", f.pid);
  put("uptime_ms", f.uptimeMs);
  put("starts", f.serverStarts);
  for (size_t i = 0; i < kRestartReasons; ++i) put(std::string("restarts_") + kRestartReasonNames[i], f.restarts[i]);
  put("launch_failures", f.launchFailures);
  put("hang_check", f.hangCheck);
  // From here on a value that is zero is mostly left out, and the reader's default stands for it.
  if (f.affinity) put("affinity", f.affinity);
  if (f.priorityClass) put("priority", f.priorityClass);
  if (f.build) put("build", f.build);
  for (size_t i = 0; i < kUpdateEnds; ++i)
    if (f.updates[i]) put(std::string("updates_") + kUpdateEndNames[i], f.updates[i]);
  // The reason goes only with a time, because without a restart it has no meaning.
  if (f.lastRestartAt) {
    put("last_restart", static_cast<uint64_t>(*f.lastRestartAt));
    out += std::string("last_reason=") + kRestartReasonNames[static_cast<size_t>(f.lastReason)] + "\n";
  }
  // Tests whether the figure is present, not its value, so a full disk is still sent as 0.
  if (f.diskFreeBytes) put("disk_free", *f.diskFreeBytes);
  const UpdateView& u = f.update;
  // Any one of these fields brings the block, and the state is then written by name even when it
  // is None.
  if (u.state != UpdateState::None || u.from || u.minutes || !u.problem.empty()) {
    out += std::string("update_state=") + kUpdateStateNames[static_cast<size_t>(u.state)] + "\n";
    put("update_from", u.from);
    put("update_minutes", static_cast<uint64_t>(u.minutes));
    if (!u.problem.empty()) out += "update_problem=" + Hex(u.problem) + "\n";
  }
  // Outside the block above, since an offered build can be known while no update has a state.
  if (f.update.offered) put("update_offered", f.update.offered);
  return out;
}

std::string FiguresDetailPayload(const FiguresSnapshot& f) {
  // Begins with the plain payload, so one parser reads both forms.
  std::string out = FiguresPayload(f);
  for (size_t r = 0; r < kRestartReasons; ++r) {
    out += std::string("day_") + kRestartReasonNames[r] + "=";
    for (size_t h = 0; h < kDayHours; ++h) {
      if (h) out += ',';
      out += std::to_string(f.lastDay[h][r]);
    }
    out += "\n";
  }
  if (f.lastEnd) {
    out += "last_end=" + std::to_string(f.lastEnd->at) + "\n";
    out += std::string("last_end_reason=") + kRestartReasonNames[static_cast<size_t>(f.lastEnd->reason)] + "\n";
    if (f.lastEnd->exitCode) out += "last_exit_code=" + std::to_string(*f.lastEnd->exitCode) + "\n";
  }
  out += std::string("switched_off=") + (f.switchedOff ? "1" : "0") + "\n";
  out += std::string("gave_up=") + (f.gaveUp ? "1" : "0") + "\n";
  if (!f.dialogCaption.empty()) out += "dialog_caption=" + Hex(f.dialogCaption) + "\n";
  if (!f.dialogText.empty()) out += "dialog_text=" + Hex(f.dialogText) + "\n";
  // Keeps the newest lines, which stand at the end: with three more than the limit, the first
  // three are skipped. Comparing before subtracting keeps the unsigned difference from wrapping.
  const size_t skip = f.lastLines.size() > kLastLinesMax ? f.lastLines.size() - kLastLinesMax : 0;
  for (size_t i = skip; i < f.lastLines.size(); ++i) out += "last_line=" + Hex(f.lastLines[i]) + "\n";
  return out;
}

// All or nothing: a line without "=", a blank line included, or a malformed value discards
// everything. An unknown key is passed over if its value is a number, so a new number does not
// break an older reader, while a new text value would.
std::optional<FiguresSnapshot> ParseFiguresPayload(std::string_view payload) {
  FiguresSnapshot f;
  bool any = false;
  while (!payload.empty()) {
    const size_t nl = payload.find('\n');
    std::string_view line = payload.substr(0, nl);
    // The last line may lack its line feed; the payload is then used up and the loop ends.
    payload = nl == std::string_view::npos ? std::string_view() : payload.substr(nl + 1);
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, eq), text = line.substr(eq + 1);
    if (key == "last_reason") {
      // The result is ignored on purpose: an unknown reason keeps the default and costs only the
      // reason, not the other figures.
      ReasonNamed(text, f.lastReason);
      continue;
    }
    bool known = false;
    if (!ParseDetailKey(key, text, f, known)) return std::nullopt;
    if (known) continue;
    uint64_t v = 0;
    if (!ToNumber(text, v)) return std::nullopt;
    // Only number keys count. A payload that is empty or holds nothing but text and detail keys is
    // no set of figures and is refused at the end.
    any = true;
    if (key == "running") f.running = v != 0;
    else if (key == "pid") f.pid = static_cast<uint32_t>(v);
    else if (key == "uptime_ms") f.uptimeMs = v;
    else if (key == "starts") f.serverStarts = v;
    else if (key == "launch_failures") f.launchFailures = v;
    else if (key == "hang_check") f.hangCheck = v != 0;
    else if (key == "disk_free") f.diskFreeBytes = v;
    else if (key == "last_restart") {
      int64_t at = 0;
      // Reads the text again as a time, because a number that fits 64 bits unsigned may still be
      // too large for a signed time.
      if (!ToTime(text, at)) return std::nullopt;
      f.lastRestartAt = at;
    } else if (key == "affinity") {
      f.affinity = v;
    } else if (key == "priority") {
      f.priorityClass = static_cast<uint32_t>(v);
    } else if (key == "build") {
      f.build = v;
    } else if (key == "update_from") {
      f.update.from = v;
    } else if (key == "update_offered") {
      f.update.offered = v;
    } else if (key == "update_minutes") {
      // Held at the largest signed value rather than turning negative.
      f.update.minutes = static_cast<int64_t>(std::min<uint64_t>(v, INT64_MAX));
    } else {
      for (size_t i = 0; i < kRestartReasons; ++i)
        if (key == std::string("restarts_") + kRestartReasonNames[i]) f.restarts[i] = v;
      for (size_t i = 0; i < kUpdateEnds; ++i)
        if (key == std::string("updates_") + kUpdateEndNames[i]) f.updates[i] = v;
    }
  }
  if (!any) return std::nullopt;
  return f;
}

// The first parameter is the command word itself, so one or none means the plain text. The
// option's case does not matter, and more than one option is a usage error.
StatusForm StatusFormOf(const std::vector<std::string>& params) {
  if (params.size() <= 1) return StatusForm::Text;
  if (params.size() != 2) return StatusForm::Usage;
  const std::string word = AsciiUpper(params[1]);
  if (word == "JSON") return StatusForm::Json;
  if (word == "-V" || word == "/V") return StatusForm::Verbose;
  return StatusForm::Usage;
}

// 3 when no guardian is installed, 1 when at least one instance lacks a running guardian or
// server, 0 when all run. One stopped copy among several is enough for 1.
int StatusExitCode(const std::vector<InstanceStatus>& instances) {
  if (instances.empty()) return 3;
  for (const InstanceStatus& i : instances)
    if (!i.GuardianRuns() || !i.ServerRuns()) return 1;
  return 0;
}

std::string StatusText(const std::vector<InstanceStatus>& instances, LocalTimeFn localTime, bool verbose) {
  if (instances.empty()) return std::string(kMsgNoGuardian) + "\r\n";
  std::string out;
  for (const InstanceStatus& i : instances) {
    std::string line = i.service + "  " + ServiceStateText(i.state) + "  " + i.serverFolder + "  | ";
    const bool fromGuardian = i.source == FiguresSource::Guardian;
    // Asked first, so that a server nobody could tell about is not reported as stopped.
    if (!i.ServerKnown()) {
      line += kMsgServerUnknown;
    } else if (!i.ServerRuns()) {
      line += i.SwitchedOff() ? kMsgSwitchedOff : "服务器未运行";
    } else if (fromGuardian) {
      // Process number and uptime come from the guardian's figures alone; the branch below has no
      // source for them.
      line += "服务器运行中 (进程 " + std::to_string(i.figures.pid) + "，已运行 " + UptimeText(i.figures.uptimeMs) +
              PlacementText(i.figures) + ")";
    } else {
      line += "服务器运行中";
    }
    line += "  | ";
    // Keeps "not asked" apart from "no answer": without a readable settings file no query was
    // sent.
    if (i.settings != SettingsState::Read)
      line += NotAskedText(i);
    else if (const ServerInfo* info = i.Answer())
      line += "玩家 " + std::to_string(info->players) + "/" + std::to_string(info->maxPlayers) + "，机器人 " +
              std::to_string(info->bots) + "，地图 " + info->map;
    else
      line += "查询无应答";
    line += "  | ";
    if (fromGuardian) {
      // The switch-offs apart: they are what the operator asked for.
      const FiguresSnapshot& f = i.figures;
      // Only one latest event is kept. When it was a switch-off, its time is shown beside the
      // switch-off count, and the restart count stands without a time.
      const bool lastOff = f.lastRestartAt && f.lastReason == RestartReason::SwitchedOff;
      line += "重启 " + std::to_string(f.Restarts()) + " 次";
      if (f.lastRestartAt && !lastOff)
        line += "，最近一次: " + std::string(kReasonText[static_cast<size_t>(f.lastReason)]) + " " +
                localTime(*f.lastRestartAt);
      if (f.SwitchOffs()) {
        line += "，关闭 " + std::to_string(f.SwitchOffs()) + " 次";
        if (lastOff) line += "（最近一次 " + localTime(*f.lastRestartAt) + "）";
      }
    } else {
      line += std::string("守护者数据") + MissingFigures(i.source);
    }
    if (fromGuardian && i.figures.update.state != UpdateState::None) line += "  | " + UpdateStateText(i.figures.update);
    out += line + "\r\n";
    if (!verbose || !fromGuardian) continue;
    const std::vector<std::string>& lines = i.figures.lastLines;
    // Shows the newest lines only: were the limit 5 and 8 lines held, it would start at index 3.
    for (size_t n = lines.size() > kTextLastLines ? lines.size() - kTextLastLines : 0; n < lines.size(); ++n)
      out += "    " + lines[n] + "\r\n";
  }
  return out;
}

// Texts in the ANSI code page go through toUtf8 before JsonQuoted, which puts them in the document
// as strings. No instances still give a whole document, with an empty array and exit code 3.
std::string StatusJson(const std::vector<InstanceStatus>& instances, LocalTimeFn localTime, ToUtf8Fn toUtf8) {
  std::string out = "{\"guardians\":[";
  bool first = true;
  for (const InstanceStatus& i : instances) {
    if (!first) out += ",";
    first = false;
    out += "{\"service\":" + JsonQuoted(i.service) + ",\"state\":" + JsonQuoted(ServiceStateName(i.state)) +
           ",\"server_folder\":" + JsonQuoted(toUtf8(i.serverFolder));
    if (i.settings != SettingsState::Read) {
      out += std::string(",\"settings\":{\"read\":false,\"reason\":\"") + NotReadOf(i.settings).name + "\"";
      if (i.settings == SettingsState::Unreadable) out += ",\"error\":" + std::to_string(i.settingsError);
      out += "}";
    }
    const bool fromGuardian = i.source == FiguresSource::Guardian;
    // Three answers: true, false, or null when nothing could tell.
    out += ",\"server\":{\"running\":" + std::string(i.ServerKnown() ? Bool(i.ServerRuns()) : "null");
    if (fromGuardian && i.figures.running) {
      out += ",\"pid\":" + std::to_string(i.figures.pid) + ",\"uptime_seconds\":" +
             std::to_string(i.figures.uptimeMs / 1000);
      // Only what the guardian set: absent, the server runs as any program.
      if (i.figures.affinity)
        out += ",\"cores\":" + JsonQuoted(CoresText(i.figures.affinity)) +
               ",\"affinity_mask\":" + std::to_string(i.figures.affinity);
      if (i.figures.priorityClass)
        out += ",\"priority\":" + JsonQuoted(toUtf8(PriorityWord(i.figures.priorityClass))) +
               ",\"priority_class\":" + std::to_string(i.figures.priorityClass);
      if (i.figures.build) out += ",\"build\":" + std::to_string(i.figures.build);
    }
    out += "}";
    out += ",\"query\":";
    if (i.settings != SettingsState::Read)
      out += "{\"asked\":false}";
    else if (const ServerInfo* info = i.Answer())
      out += "{\"answered\":true,\"players\":" + std::to_string(info->players) + ",\"bots\":" +
             std::to_string(info->bots) + ",\"max_players\":" + std::to_string(info->maxPlayers) +
             ",\"map\":" + JsonQuoted(toUtf8(info->map)) + ",\"name\":" + JsonQuoted(toUtf8(info->name)) + "}";
    else
      out += "{\"answered\":false}";
    out += ",\"guardian\":";
    if (fromGuardian) {
      const FiguresSnapshot& f = i.figures;
      out += "{\"available\":true,\"restarts\":" + std::to_string(f.Restarts()) + ",\"restarts_by_reason\":{";
      // Reasons with a count of zero are listed too, so the same keys are found in each document.
      for (size_t r = 0; r < kRestartReasons; ++r)
        out += std::string(r ? "," : "") + "\"" + kRestartReasonNames[r] + "\":" + std::to_string(f.restarts[r]);
      out += "},\"switch_offs\":" + std::to_string(f.SwitchOffs()) + ",\"server_starts\":" + std::to_string(f.serverStarts) +
             ",\"launch_failures\":" + std::to_string(f.launchFailures) + ",\"last_restart\":";
      if (f.lastRestartAt)
        out += "{\"reason\":" + JsonQuoted(kRestartReasonNames[static_cast<size_t>(f.lastReason)]) +
               ",\"timestamp\":" + std::to_string(*f.lastRestartAt) + ",\"time\":" +
               JsonQuoted(toUtf8(localTime(*f.lastRestartAt))) + "}";
      else
        out += "null";
      // Only when the server keeps its console log: the document is otherwise
      // as it always was.
      if (!f.lastLines.empty()) {
        out += ",\"last_lines\":[";
        // All held lines are written; the shorter limit of the console text does not apply here.
        for (size_t n = 0; n < f.lastLines.size(); ++n) {
          if (n) out += ",";
          out += JsonQuoted(toUtf8(f.lastLines[n]));
        }
        out += "]";
      }
      if (f.diskFreeBytes) out += ",\"disk_free_bytes\":" + std::to_string(*f.diskFreeBytes);
      // Once the updates have told anything: the document is otherwise as it was.
      if (f.update.state != UpdateState::None || f.update.offered) {
        out += std::string(",\"update\":{\"state\":\"") + kUpdateStateNames[static_cast<size_t>(f.update.state)] +
               "\"";
        // An offer can stand without a state; minutes and text describe a state and come only with
        // one.
        if (f.update.offered) out += ",\"offered_build\":" + std::to_string(f.update.offered);
        if (f.update.state != UpdateState::None)
          out += ",\"minutes\":" + std::to_string(f.update.minutes) +
                 ",\"text\":" + JsonQuoted(toUtf8(UpdateStateText(f.update)));
        out += "}";
      }
      out += "}";
    } else {
      out += std::string("{\"available\":false,\"reason\":") +
             JsonQuoted(toUtf8(MissingFigures(i.source))) + "}";
    }
    out += "}";
  }
  // The same number RunStatus returns, so a reader of the document alone learns it too.
  out += "],\"exit_code\":" + std::to_string(StatusExitCode(instances)) + "}\n";
  return out;
}

}  // namespace zn
