#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/Query.h"
#include "settings/SettingsKeys.h"
#include "status/Exposition.h"
#include "status/Figures.h"

namespace zn {

// /Status: one line (or one JSON object) per guardian installed on the host,
// from what the service control manager, the server's own info query and,
// over the local channel, the guardian itself tell.

// The local channel's verb for the guardian's figures, and their payload:
// "key=value" lines, ASCII.
inline constexpr char kStatusVerb[] = "status";
std::string FiguresPayload(const FiguresSnapshot& figures);
// The host page's verb: the same lines and, after them, the day's restarts,
// the last end, the last box and the log's tail (texts in hexadecimal, so
// the payload stays ASCII lines). A separate verb, so that /Status of an
// older copy on the same host never reads keys it would refuse.
inline constexpr char kStatusDetailVerb[] = "status-detail";
std::string FiguresDetailPayload(const FiguresSnapshot& figures);
// Absent keys keep their defaults; a payload of another shape gives nothing.
// Reads both payloads.
std::optional<FiguresSnapshot> ParseFiguresPayload(std::string_view payload);

// Why the guardian's own figures are missing.
enum class FiguresSource {
  Guardian,    // it answered
  NeedsAdmin,  // the channel admits only the system account and Administrators
  Unavailable, // nothing answered: the guardian is stopped, or an older build
  NotTheGuardian,  // another process serves the pipe's name: nothing was sent to it
};

inline constexpr uint32_t kServiceRunningState = 4;  // SERVICE_RUNNING

// Whether the copy's settings file could be read, which names its server's
// folder and port. Read as defaults, a file that is missing or refused
// would name the default port, and whatever answers there (another
// server) would pass for this copy's.
enum class SettingsState {
  Read,
  Missing,     // no such file (renamed, deleted)
  Refused,     // access denied: a protected file, and no administrator
  Unreadable,  // any other failure; settingsError says which
};

struct InstanceStatus {
  std::string service;      // "ZNTP2"
  uint32_t state = 0;       // SERVICE_STOPPED ... SERVICE_PAUSED; 0 when it cannot be read
  std::string serverFolder; // the copy's own folder when its settings could not be read
  SettingsState settings = SettingsState::Read;
  uint32_t settingsError = 0;  // the platform's code when Unreadable
  // From the copy's own settings file, as its guardian reads it.
  int32_t serverPort = 0;
  bool switchedOn = true;
  StatusSettings endpoint{0, ""};
  FiguresSource source = FiguresSource::Unavailable;
  FiguresSnapshot figures;          // when source is Guardian
  // Without the guardian's word: a process runs from the server's program
  // file with the server's port, as the settings name them.
  bool serverProcess = false;
  std::optional<ServerInfo> info;   // the server's reply to our own query
  bool GuardianRuns() const { return state == kServiceRunningState; }
  // By the guardian's word when it has one, else by the server's process:
  // an answer on the port alone may be any server's.
  bool ServerRuns() const { return source == FiguresSource::Guardian ? figures.running : serverProcess; }
  // Whether anything at all can be said of the server.
  bool ServerKnown() const { return source == FiguresSource::Guardian || settings == SettingsState::Read; }
  // Off by the settings' word (the copy's file, or its guardian's last read).
  bool SwitchedOff() const { return !switchedOn || (source == FiguresSource::Guardian && figures.switchedOff); }
  // The query's answer, when it is this copy's server's.
  const ServerInfo* Answer() const { return ServerRuns() && settings == SettingsState::Read && info ? &*info : nullptr; }
};

// 0: every guardian and its server run; 1: some are down; 3: none installed.
int StatusExitCode(const std::vector<InstanceStatus>& instances);

// What the words after /Status ask for: nothing more, "json" (any letter
// case), or anything else, which gets the usage and kStatusUsageExitCode
// and gathers nothing.
// Verbose: the text with the server's last lines below each guardian's.
enum class StatusForm { Text, Json, Usage, Verbose };
StatusForm StatusFormOf(const std::vector<std::string>& params);
inline constexpr int kStatusUsageExitCode = 2;
inline constexpr char kMsgStatusUsage[] =
    "用法：Zenthrop /Status [json]\r\n"
    "  json  以 JSON 格式（UTF-8）输出\r\n"
    "  -v    在每个守护者下面列出服务器最近一次结束前写的最后 3 行\r\n"
    "退出代码：0 全部正常，1 有守护者或服务器未运行，2 用法错误，3 本机没有安装守护者\r\n";

// Local time of day for seconds since 1970, "2026-11-01 05:00:00".
using LocalTimeFn = std::string (*)(int64_t);

// The console's text, in the program's code page, a line ending each line.
// Verbose, each guardian's line is followed by the last kTextLastLines lines
// the server wrote before its last end, indented.
inline constexpr size_t kTextLastLines = 3;
std::string StatusText(const std::vector<InstanceStatus>& instances, LocalTimeFn localTime, bool verbose = false);
// One JSON document in UTF-8; a guardian's "last_lines" and
// "disk_free_bytes" only when it has them.
std::string StatusJson(const std::vector<InstanceStatus>& instances, LocalTimeFn localTime, ToUtf8Fn toUtf8);

// "running", "stopped" ... for a service state.
const char* ServiceStateName(uint32_t state);
// "运行中", "已停止" ... as the console shows a service state.
const char* ServiceStateText(uint32_t state);
// "服务器结束", "无响应" ... as the console names a reason.
const char* RestartReasonText(RestartReason reason);
// Why nothing was asked of a copy whose settings file could not be read.
std::string NotAskedText(const InstanceStatus& instance);

// "H:MM:SS", hours not wrapped at a day.
std::string UptimeText(uint64_t ms);

inline constexpr char kMsgNoGuardian[] = "本机没有安装守护者。";
inline constexpr char kMsgNeedsAdmin[] = "需要管理员权限";
inline constexpr char kMsgUnavailable[] = "不可用";
inline constexpr char kMsgServerUnknown[] = "服务器状态未知";
inline constexpr char kMsgSwitchedOff[] = "已关闭（启动服务器=0）";
inline constexpr char kMsgNotTheGuardian[] = "不可信：本地通道由其他进程占用，已拒绝，未发送任何请求";

}  // namespace zn
