#pragma once
#include <string>

#include "status/StatusCommand_win.h"

namespace zn {

// "Zenthrop /Update": asks the copy's running guardian, over its local
// channel, for an update check now. A newer build still waits for an empty
// server. Exit codes: 0 asked, 1 the updates are off (no 更新程序), 2 no
// guardian could be asked (none installed or running, not an administrator,
// another process on its channel).
// program: the window program whose registration is the copy's own.
int RunUpdateRequest(StatusOutput output, const std::string& program);

// The channel's verb, and its refusal while the updates are off.
inline constexpr char kUpdateVerb[] = "update-check";
inline constexpr char kUpdatesOff[] = "updates-off";

inline constexpr char kMsgUpdateAsked[] = "已请求守护者立即检查游戏更新；有新版本时仍等待服务器无人再更新。";
inline constexpr char kMsgUpdatesOff[] = "守护者没有设置 更新程序，不检查游戏更新。";
inline constexpr char kMsgUpdateNoGuardian[] = "无法请求检查更新：守护者未运行。";
inline constexpr char kMsgUpdateNeedsAdmin[] = "无法请求检查更新：需要管理员权限。";
inline constexpr char kMsgUpdateImpostor[] =
    "无法请求检查更新：本地通道由其他进程占用，已拒绝，未发送任何请求。";

}  // namespace zn
