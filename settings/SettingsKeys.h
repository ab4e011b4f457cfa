#pragma once
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zn {

inline constexpr char kSettingsFileName[] = "ZNTP.INI";
inline constexpr char kSection[] = "服务器设置";

// The key texts, byte for byte as the file holds them (GBK).
// A deletion key that cannot be read deletes nothing by it.
inline constexpr char kRetentionUnreadableText[] = "全部保留";
inline constexpr char kKeyServerPath[] = "服务器路径";
inline constexpr char kKeyServerParams[] = "启动参数";
inline constexpr char kKeyAutoRetry[] = "自动重试";
inline constexpr char kKeyRetryCount[] = "重试次数";
inline constexpr char kKeyStartServer[] = "启动服务器";
inline constexpr char kKeyHideWindow[] = "隐藏服务器窗口";
inline constexpr char kKeyHangCheck[] = "无响应检测";
inline constexpr char kKeyQueryPort[] = "查询端口";
inline constexpr char kKeySilenceSeconds[] = "无响应秒数";
inline constexpr char kKeyGraceSeconds[] = "启动宽限秒数";
inline constexpr char kKeyRestartTimes[] = "定时重启";
inline constexpr char kKeyEmptyWaitMinutes[] = "空服等待分钟";
inline constexpr char kKeyStatusPort[] = "状态端口";
inline constexpr char kKeyStatusAddress[] = "状态地址";
inline constexpr char kKeyErrorDialogCheck[] = "错误窗口检测";
inline constexpr char kKeyConsole[] = "控制台";
inline constexpr char kKeyAlertAddress[] = "告警网址";
inline constexpr char kKeyAlertType[] = "告警类型";
inline constexpr char kKeyAlertSecret[] = "告警密钥";
inline constexpr char kKeyAlertKeyword[] = "告警关键词";
inline constexpr char kKeyCpuAffinity[] = "CPU亲和";
inline constexpr char kKeyProcessPriority[] = "进程优先级";
inline constexpr char kKeyServerLog[] = "服务器日志";
inline constexpr char kKeyLogSizeMB[] = "日志大小";
inline constexpr char kKeyLogKeepDays[] = "日志保留天数";
inline constexpr char kKeyGameLogKeepDays[] = "游戏日志保留天数";
inline constexpr char kKeyLogTotalMB[] = "日志总大小";
inline constexpr char kKeyUpdateProgram[] = "更新程序";
inline constexpr char kKeyUpdateCheckMinutes[] = "更新检查分钟";
inline constexpr char kKeyUpdateBranch[] = "更新分支";
inline constexpr char kKeyUpdateValidate[] = "更新校验";
inline constexpr char kKeyQuitWaitSeconds[] = "关闭等待秒数";
inline constexpr char kKeyRconPassword[] = "RCON密码";
inline constexpr char kKeyRestartNotice[] = "重启提醒";
// The remote-console password's value that means: the one the game's own
// server.cfg sets.
inline constexpr char kRconPasswordFromCfg[] = "自动";

inline constexpr char kDefaultServerParams[] =
    "-game cstrike -port 27015 -nomaster -insecure +map de_dust2 +maxplayers 12 +sv_lan 1";
inline constexpr int32_t kDefaultRetryCount = 3;
inline constexpr int32_t kDefaultQueryPort = 27015;
inline constexpr int32_t kDefaultSilenceSeconds = 60;
inline constexpr int32_t kDefaultGraceSeconds = 120;
// A server that renews its challenge costs one tick without an info reply,
// so fewer than 3 s of silence could be nothing but that.
inline constexpr int32_t kMinSilenceSeconds = 3;
inline constexpr int32_t kMaxSeconds = 86400;
inline constexpr int32_t kDefaultEmptyWaitMinutes = 30;
inline constexpr int32_t kMaxEmptyWaitMinutes = 1440;
// The public build is looked up hourly unless the file says otherwise, never
// more often than every half hour.
inline constexpr int32_t kDefaultUpdateCheckMinutes = 60;
inline constexpr int32_t kMinUpdateCheckMinutes = 30;
// How long a server asked to quit has to end by itself before it is
// terminated; 0 terminates at once.
inline constexpr int32_t kDefaultQuitWaitSeconds = 10;
inline constexpr int32_t kMaxQuitWaitSeconds = 120;
// The figures are for this host alone unless the operator names another
// address to listen on.
inline constexpr char kDefaultStatusAddress[] = "127.0.0.1";

// Hung-server detection; off unless the file says so.
struct HangSettings {
  bool Enabled = false;
  int32_t QueryPort = kDefaultQueryPort;
  int32_t SilenceSeconds = kDefaultSilenceSeconds;
  int32_t GraceSeconds = kDefaultGraceSeconds;
};

// Scheduled restarts; no times unless the file names some. The times stay
// text here: what makes an entry valid is the schedule's rule
// (schedule/RestartSchedule.h).
struct ScheduleSettings {
  std::string RestartTimes;  // "05:00,17:30"
  int32_t WaitMinutes = kDefaultEmptyWaitMinutes;
  bool operator==(const ScheduleSettings&) const = default;
};

// The figures' own HTTP endpoint; no listening socket unless the file names
// a port.
struct StatusSettings {
  int32_t Port = 0;  // 0: off
  std::string Address = kDefaultStatusAddress;
  bool operator==(const StatusSettings&) const = default;
};

// Alerts to a group robot or a webhook; off while the address is empty. The
// type stays text here: which robot a text (or an address) names is the
// alerts' own table (alerts/Robots.h). The secret is only ever read.
struct AlertSettings {
  std::string Address;
  std::string Type;
  std::string Secret;
  std::string Keyword;
  bool On() const { return !Address.empty(); }
  bool operator==(const AlertSettings&) const = default;
};

// The server's console log (-condebug) kept, rotated and trimmed; the game's
// own logs trimmed. Nothing happens unless the file says so.
inline constexpr int32_t kDefaultLogSizeMB = 10;
inline constexpr int32_t kMaxLogSizeMB = 1024;
inline constexpr int32_t kDefaultLogKeepDays = 7;
inline constexpr int32_t kMaxKeepDays = 36500;
// The rotated pieces together: a small disk's share by default.
inline constexpr int32_t kDefaultLogTotalMB = 1024;
inline constexpr int32_t kMaxLogTotalMB = 1024 * 1024;
// A deletion rule's value the file holds but that cannot be used (not a
// number, out of its range): the rule deletes nothing, rather than the
// default deleting what the operator meant to keep.
inline constexpr int32_t kRetentionUnreadable = -1;
struct ServerLogSettings {
  bool Enabled = false;                   // 服务器日志: each launch adds -condebug; the log is rotated
  int32_t SizeMB = kDefaultLogSizeMB;     // rotated past this size
  int32_t KeepDays = kDefaultLogKeepDays; // rotated logs older than this are deleted; 0 keeps all
  int32_t GameKeepDays = 0;               // the game's own logs older than this are deleted; 0 keeps all
  int32_t TotalMB = kDefaultLogTotalMB;   // the oldest rotated logs are deleted past this total; 0 keeps all
  bool operator==(const ServerLogSettings&) const = default;
};

// A value of the section that the read does not take, or a key of it that
// no row below names. What counts instead is the row's default.
struct SettingRefusal {
  enum Why {
    NotANumber,   // not an integer text, even with its full-width digits made ASCII
    OutOfRange,   // a number outside the row's [lo, hi]
    Overlong,     // longer than the reads accept
    UnknownKey,   // no row has the key: nothing reads it
  };
  Why why = NotANumber;
  std::string key;    // as the file holds it
  std::string value;  // as the file holds it (an overlong one cut); none for an unknown key or a secret
  std::string used;   // what counts instead, as the file would say it; empty for an unknown key
  int32_t lo = 0, hi = 0;  // OutOfRange: the row's range
  bool operator==(const SettingRefusal&) const = default;
};

// The settings record: the one record of section "服务器设置". The window
// owns one per process, loaded once (its view: the six written keys, the
// retry count kept in 0 to 255); the guardian's read fills another from the
// file every time it may have changed, each written key defaulting to the
// window's record, the retry count in its full signed range. A new key is a
// row below and a field here (or in a part below).
struct sServerCFG {
  std::string ServerPath;
  std::string ServerParams;
  bool AutoRetry = false;
  int32_t RetryCount = 0;
  bool StartServer = false;
  bool HideWindow = false;
  // Only ever read; the window's load leaves them at their defaults.
  HangSettings Hang;
  ScheduleSettings Schedule;
  StatusSettings Status;
  // A server held up by a message box of its own is ended and started again.
  bool ErrorDialogCheck = true;
  // The server's console connected to the guardian, at each launch.
  bool Console = false;
  AlertSettings Alert;
  // Where and how the server runs: its cores ("0,1", "4-7") and its
  // priority word, as text; what makes them valid is the process layer's
  // rule (process/Placement.h). Empty: as the platform starts any program.
  std::string CpuAffinity;
  std::string ProcessPriority;
  ServerLogSettings ServerLog;
  // The game's update through its client (upkeep/UpdateWatch.h); none while
  // the program is empty.
  std::string UpdateProgram;
  int32_t UpdateCheckMinutes = kDefaultUpdateCheckMinutes;
  std::string UpdateBranch;
  bool UpdateValidate = false;
  // The guardian's read: what it found in the file and did not take, in the
  // order of the rows, then the unknown keys in the file's order.
  std::vector<SettingRefusal> Refusals;
  // The graceful end: the wait after quit, the remote console's password
  // (only ever read; never shown), the players' warning before a forced end.
  int32_t QuitWaitSeconds = kDefaultQuitWaitSeconds;
  std::string RconPassword;
  std::string RestartNotice;
};

// --- The keys of section "服务器设置", one row each ------------------------

enum class KeyKind {
  Text,    // the value as it stands
  Flag,    // an integer text; anything but 0 is on
  Number,  // an integer text (decimal, or hexadecimal after "$" or "0x")
};

// Where a key's default comes from: the row's own value, or a rule.
enum class KeyDefault {
  Fixed,              // .text or .number
  ProgramFolder,      // the folder the program runs from
  QueryPortOfParams,  // the port the server takes from its parameters (settings/ServerPort.h)
};

// Where a key's value lives in a record whose fields have one of the given
// types; std::monostate where the record has none for it.
template <typename Record, typename... Types>
using FieldIn = std::variant<std::monostate, Types Record::*...>;

struct SettingKey {
  const char* key;
  KeyKind kind;
  // Apply and install write it. A key they do not write is only ever read,
  // so a file that has it stays usable by a build that does not know it,
  // and the other way round.
  bool written = false;
  KeyDefault rule = KeyDefault::Fixed;
  // Its value is never shown (the check, the record): a secret.
  bool secret = false;
  const char* text = "";  // a Text key's fixed default
  int32_t number = 0;     // a Flag's or Number's fixed default
  // A Number outside [lo, hi], a Flag or Number that is not a number (full-
  // width digits count as ASCII), or a value too long to read gives the
  // default, or, for a row that has one, its value for a refusal; the read
  // names it among its refusals.
  int32_t lo = std::numeric_limits<int32_t>::min();
  int32_t hi = std::numeric_limits<int32_t>::max();
  std::optional<int32_t> refused = std::nullopt;
  // What that refusal value means, as the settings check says it.
  const char* refusedText = nullptr;
  // Where the value lives in the one record: a field of its own, or one in
  // the part of a rule that has several keys.
  FieldIn<sServerCFG, std::string, bool, int32_t> record = {};
  FieldIn<HangSettings, bool, int32_t> hang = {};
  FieldIn<ScheduleSettings, std::string, int32_t> schedule = {};
  FieldIn<StatusSettings, std::string, int32_t> status = {};
  FieldIn<AlertSettings, std::string> alert = {};
  FieldIn<ServerLogSettings, bool, int32_t> serverLog = {};
};

// Every key, in the order the reads and writes walk them.
inline constexpr SettingKey kSettingKeys[] = {
    {.key = kKeyServerPath, .kind = KeyKind::Text, .written = true, .rule = KeyDefault::ProgramFolder,
     .record = &sServerCFG::ServerPath},
    {.key = kKeyServerParams, .kind = KeyKind::Text, .written = true, .text = kDefaultServerParams,
     .record = &sServerCFG::ServerParams},
    {.key = kKeyAutoRetry, .kind = KeyKind::Flag, .written = true, .number = 0,
     .record = &sServerCFG::AutoRetry},
    {.key = kKeyRetryCount, .kind = KeyKind::Number, .written = true, .number = kDefaultRetryCount,
     .record = &sServerCFG::RetryCount},
    {.key = kKeyStartServer, .kind = KeyKind::Flag, .written = true, .number = 1,
     .record = &sServerCFG::StartServer},
    {.key = kKeyHideWindow, .kind = KeyKind::Flag, .written = true, .number = 1,
     .record = &sServerCFG::HideWindow},
    // The hang check's keys are only ever read.
    {.key = kKeyHangCheck, .kind = KeyKind::Flag, .number = 0, .hang = &HangSettings::Enabled},
    {.key = kKeyQueryPort, .kind = KeyKind::Number, .rule = KeyDefault::QueryPortOfParams, .lo = 1, .hi = 65535,
     .hang = &HangSettings::QueryPort},
    {.key = kKeySilenceSeconds, .kind = KeyKind::Number, .number = kDefaultSilenceSeconds,
     .lo = kMinSilenceSeconds, .hi = kMaxSeconds, .hang = &HangSettings::SilenceSeconds},
    {.key = kKeyGraceSeconds, .kind = KeyKind::Number, .number = kDefaultGraceSeconds, .lo = 0, .hi = kMaxSeconds,
     .hang = &HangSettings::GraceSeconds},
    // So are the scheduled restart's.
    {.key = kKeyRestartTimes, .kind = KeyKind::Text, .text = "", .schedule = &ScheduleSettings::RestartTimes},
    {.key = kKeyEmptyWaitMinutes, .kind = KeyKind::Number, .number = kDefaultEmptyWaitMinutes, .lo = 0,
     .hi = kMaxEmptyWaitMinutes, .schedule = &ScheduleSettings::WaitMinutes},
    // And the status endpoint's.
    {.key = kKeyStatusPort, .kind = KeyKind::Number, .number = 0, .lo = 0, .hi = 65535,
     .status = &StatusSettings::Port},
    {.key = kKeyStatusAddress, .kind = KeyKind::Text, .text = kDefaultStatusAddress,
     .status = &StatusSettings::Address},
    // And the error-box watch's, the one optional key that is on unless the
    // file says 0: a held-up server helps nobody.
    {.key = kKeyErrorDialogCheck, .kind = KeyKind::Flag, .number = 1, .record = &sServerCFG::ErrorDialogCheck},
    // And the console's.
    {.key = kKeyConsole, .kind = KeyKind::Flag, .number = 0, .record = &sServerCFG::Console},
    // And the alerts'.
    {.key = kKeyAlertAddress, .kind = KeyKind::Text, .text = "", .alert = &AlertSettings::Address},
    {.key = kKeyAlertType, .kind = KeyKind::Text, .text = "", .alert = &AlertSettings::Type},
    {.key = kKeyAlertSecret, .kind = KeyKind::Text, .secret = true, .text = "", .alert = &AlertSettings::Secret},
    {.key = kKeyAlertKeyword, .kind = KeyKind::Text, .text = "", .alert = &AlertSettings::Keyword},
    // And the placement's, read at every launch.
    {.key = kKeyCpuAffinity, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::CpuAffinity},
    {.key = kKeyProcessPriority, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::ProcessPriority},
    // And the server log's.
    {.key = kKeyServerLog, .kind = KeyKind::Flag, .number = 0, .serverLog = &ServerLogSettings::Enabled},
    {.key = kKeyLogSizeMB, .kind = KeyKind::Number, .number = kDefaultLogSizeMB, .lo = 1, .hi = kMaxLogSizeMB,
     .serverLog = &ServerLogSettings::SizeMB},
    {.key = kKeyLogKeepDays, .kind = KeyKind::Number, .number = kDefaultLogKeepDays, .lo = 0, .hi = kMaxKeepDays,
     .refused = kRetentionUnreadable, .refusedText = kRetentionUnreadableText, .serverLog = &ServerLogSettings::KeepDays},
    {.key = kKeyGameLogKeepDays, .kind = KeyKind::Number, .number = 0, .lo = 0, .hi = kMaxKeepDays,
     .refused = kRetentionUnreadable, .refusedText = kRetentionUnreadableText, .serverLog = &ServerLogSettings::GameKeepDays},
    {.key = kKeyLogTotalMB, .kind = KeyKind::Number, .number = kDefaultLogTotalMB, .lo = 0, .hi = kMaxLogTotalMB,
     .refused = kRetentionUnreadable, .refusedText = kRetentionUnreadableText, .serverLog = &ServerLogSettings::TotalMB},
    // And the update's: validation off, as it rewrites the operator's edited files.
    {.key = kKeyUpdateProgram, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::UpdateProgram},
    {.key = kKeyUpdateCheckMinutes, .kind = KeyKind::Number, .number = kDefaultUpdateCheckMinutes,
     .lo = kMinUpdateCheckMinutes, .hi = kMaxEmptyWaitMinutes * 7, .record = &sServerCFG::UpdateCheckMinutes},
    {.key = kKeyUpdateBranch, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::UpdateBranch},
    {.key = kKeyUpdateValidate, .kind = KeyKind::Flag, .number = 0, .record = &sServerCFG::UpdateValidate},
    // And the graceful end's.
    {.key = kKeyQuitWaitSeconds, .kind = KeyKind::Number, .number = kDefaultQuitWaitSeconds, .lo = 0,
     .hi = kMaxQuitWaitSeconds, .record = &sServerCFG::QuitWaitSeconds},
    {.key = kKeyRconPassword, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::RconPassword},
    {.key = kKeyRestartNotice, .kind = KeyKind::Text, .text = "", .record = &sServerCFG::RestartNotice},
};

// A written key is one the window holds; every key has its one place.
constexpr bool EveryKeyHasOneField() {
  for (const SettingKey& k : kSettingKeys) {
    const int places = !std::holds_alternative<std::monostate>(k.record) +
                       !std::holds_alternative<std::monostate>(k.hang) +
                       !std::holds_alternative<std::monostate>(k.schedule) +
                       !std::holds_alternative<std::monostate>(k.status) +
                       !std::holds_alternative<std::monostate>(k.alert) +
                       !std::holds_alternative<std::monostate>(k.serverLog);
    if (places != 1) return false;
    if (k.written && std::holds_alternative<std::monostate>(k.record)) return false;
  }
  return true;
}
static_assert(EveryKeyHasOneField());

}  // namespace zn
