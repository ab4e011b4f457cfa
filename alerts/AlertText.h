#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "guardian/OutcomeKinds.h"

namespace zn {

// What each kind of alert (guardian/OutcomeKinds.h) says.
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
    {AlertKind::UpdateCheckFailed, "update_check_failed", "无法检查游戏更新", nullptr, "更新检查失败", false},
    {AlertKind::UpdateClientOpen, "update_client_open", "更新程序可被他人修改，已停止检查和安装更新", nullptr,
     "更新程序不安全", false},
};
static_assert(std::size(kAlertKinds) == kAlertKindCount);

constexpr bool AlertKindsInOrder() {
  for (size_t i = 0; i < kAlertKindCount; ++i)
    if (static_cast<size_t>(kAlertKinds[i].kind) != i) return false;
  return true;
}
static_assert(AlertKindsInOrder());

inline const AlertKindRow& RowOf(AlertKind kind) { return kAlertKinds[static_cast<size_t>(kind)]; }

// One event: the outcome it is about, as the guardian told it (at most
// kAlertLines of the server's last lines kept), and what the alert adds to it.
// Texts in the program's code page.
struct AlertEvent {
  AlertKind kind = AlertKind::Ended;
  Outcome outcome;
  std::string errorText;  // the system's text for the outcome's error
  // Ended, NotAnswering, HeldUpByDialog: whether a server was started
  // again; false gives the row's notStartedTitle.
  bool startedAgain = true;
  // The folder of the server the event is about, as its launch had it;
  // empty: the folder the settings name now.
  std::string folder;
  std::string time;  // local time it happened, "2026-11-01 03:12:05"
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
