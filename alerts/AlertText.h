#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zn {

// What an alert is about: the events an operator must hear of. Switch-offs,
// scheduled restarts and the guardian's own start and stop are not among
// them; they are what the operator asked for.
enum class AlertKind : uint8_t {
  Ended,              // the server ended while switched on and is started again
  NotAnswering,       // it stopped answering, was terminated and is started again
  HeldUpByDialog,     // an error dialog held it up; terminated and started again
  LaunchRetried,      // it could not be launched; the launcher tries again
  GaveUp,             // the launcher gave up and removes the service
  GuardianRestarted,  // the guardian's previous run ended without a stop
  DiskLow,            // the server folder's volume is low on free space
  // The game's update: the server ended for it, the new build installed,
  // and the old build put back (a failed install, a silent new build).
  UpdateEnding,
  Updated,
  UpdateRolledBack,
  // Others may change the update client: no check or install runs.
  UpdateClientOpen,
};

struct AlertKindRow {
  AlertKind kind;
  const char* code;       // the plain webhook's "event" field
  const char* title;      // the message's first line
  // The first line of an end whose server was not started again (the
  // guardian stopped, or it was switched off meanwhile); null for the kinds
  // that claim no start.
  const char* notStartedTitle;
  const char* shortName;  // how a merged message counts it
  // Sent at once, whatever was sent in the minute before, and waited for:
  // nothing is left to send it once the service is gone.
  bool urgent;
};

// One row per kind, in the enum's order.
inline constexpr AlertKindRow kAlertKinds[] = {
    {AlertKind::Ended, "ended", "服务器意外结束，已重新启动", "服务器意外结束", "意外结束", false},
    {AlertKind::NotAnswering, "not_answering", "服务器无响应，已终止并重新启动", "服务器无响应，已终止", "无响应",
     false},
    {AlertKind::HeldUpByDialog, "dialog", "服务器被错误对话框卡住，已终止并重新启动",
     "服务器被错误对话框卡住，已终止", "错误对话框", false},
    {AlertKind::LaunchRetried, "launch_retried", "无法启动服务器，正在重试", nullptr, "启动失败", false},
    {AlertKind::GaveUp, "gave_up", "守护者已放弃并删除了自己的服务，服务器不再受守护！", nullptr, "放弃守护", true},
    {AlertKind::GuardianRestarted, "guardian_restarted", "守护者上次运行未经停止就结束了，现已重新启动", nullptr,
     "守护者重启", false},
    {AlertKind::DiskLow, "disk_low", "服务器所在磁盘空间不足", nullptr, "磁盘空间不足", false},
    {AlertKind::UpdateEnding, "update_ending", "游戏有新版本，已结束服务器进行更新", nullptr, "更新", false},
    {AlertKind::Updated, "updated", "游戏已更新，正在启动新版本", nullptr, "已更新", false},
    {AlertKind::UpdateRolledBack, "update_rolled_back", "游戏更新已撤回，正在启动旧版本", nullptr, "更新撤回",
     false},
    {AlertKind::UpdateClientOpen, "update_client_open", "更新程序可被他人修改，已停止检查和安装更新", nullptr,
     "更新程序不安全", false},
};
inline constexpr size_t kAlertKindCount = std::size(kAlertKinds);

constexpr bool AlertKindsInOrder() {
  for (size_t i = 0; i < kAlertKindCount; ++i)
    if (static_cast<size_t>(kAlertKinds[i].kind) != i) return false;
  return true;
}
static_assert(AlertKindsInOrder());

inline const AlertKindRow& RowOf(AlertKind kind) { return kAlertKinds[static_cast<size_t>(kind)]; }

// One event, with what its text needs; texts in the program's code page.
struct AlertEvent {
  AlertKind kind = AlertKind::Ended;
  uint32_t pid = 0;
  uint32_t exitCode = 0;        // Ended
  uint64_t uptimeMs = 0;        // Ended
  int32_t silenceSeconds = 0;   // NotAnswering
  std::string caption, text;    // HeldUpByDialog: the dialog's; UpdateClientOpen: the file, the accounts
  std::string fix;              // UpdateClientOpen: the commands that fix it, one a line
  uint32_t error = 0;           // LaunchRetried, GaveUp: the launch's last error
  std::string errorText;        // the system's text for it
  int32_t retry = 0;            // LaunchRetried
  int32_t retryCount = 0;       // LaunchRetried
  int32_t attempts = 0;         // GaveUp
  // Ended, NotAnswering, HeldUpByDialog: whether a server was started
  // again; false gives the row's notStartedTitle.
  bool startedAgain = true;
  // The folder of the server the event is about, as its launch had it;
  // empty: the folder the settings name now.
  std::string folder;
  uint64_t freeBytes = 0;       // DiskLow
  uint64_t totalBytes = 0;      // DiskLow
  // Update*: the builds; exitCode, attempts, caption (the state code in
  // words) and text (the client's Error! line) tell a failed install, error
  // the files that could not be put back.
  uint64_t oldBuild = 0, newBuild = 0;
  int32_t waitedMinutes = 0;    // UpdateEnding
  uint64_t tookMs = 0;          // Updated
  bool updateFailed = false;    // UpdateRolledBack: after a failed install, not a silent new build
  // Ended, NotAnswering, HeldUpByDialog: the server's last lines, oldest
  // first, at most kAlertLines of them.
  std::vector<std::string> lastLines;
  std::string time;             // local time it happened, "2026-11-01 03:12:05"
};

inline constexpr size_t kAlertLines = 5;

// How many events of each kind a message stands for beside the one it tells.
struct HeldCounts {
  std::array<uint32_t, kAlertKindCount> byKind{};
  uint32_t Total() const;
  void Add(AlertKind kind) { ++byKind[static_cast<size_t>(kind)]; }
};

// Where the alert comes from.
struct AlertPlace {
  std::string host;     // the computer's name
  std::string service;  // the instance's service name, "ZNTP" or "ZNTP2" ...
  std::string folder;   // the server folder
};

// The line that tells the event's particulars.
std::string AlertDetail(const AlertEvent& event);
// "另有 9 次：意外结束 8 次，启动失败 1 次"; empty for none.
std::string HeldText(const HeldCounts& held);

// The message, keyword first:
//   <keyword> Halverond守护者告警：<title>
//   <detail>
//   服务器最后的输出：             (when the server keeps its console log)
//   <line> ...
//   另有 N 次：...                 (when it stands for more)
//   主机：<host>
//   服务：<service>
//   服务器：<folder>
//   时间：<time>
std::string AlertMessageText(const std::string& keyword, const AlertPlace& place, const AlertEvent& event,
                             const HeldCounts& held);

}  // namespace zn
