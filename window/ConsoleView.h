#pragma once
#include <string>
#include <string_view>

namespace zn {

// The console viewer ("Zenthrop /Console"): what its window says, kept free
// of the platform so every message is checked natively.

inline constexpr char kConsoleCaptionSuffix[] = " - 服务器控制台";
// "Halverond 守护者 - 服务器控制台", with the copy's number for a numbered one.
std::string ConsoleCaption(int instance);

// The configuration window's system-menu item that opens the viewer. Below
// 0xF000 and with the low four bits clear, as the system's own commands
// keep them.
inline constexpr char kConsoleMenuText[] = "服务器控制台(&C)";
inline constexpr unsigned kConsoleMenuCommand = 0x0110;
static_assert((kConsoleMenuCommand & 0x000F) == 0 && kConsoleMenuCommand < 0xF000);
inline constexpr char kConsoleStartFailed[] = "无法打开服务器控制台窗口！";

// The viewer's controls, one row each: the dialog ids and their order.
enum class ConsoleControl { Screen, Status, Input, Send };
inline constexpr int kConsoleControlCount = 4;
inline constexpr int kFirstConsoleControlId = 200;
constexpr int ConsoleControlId(ConsoleControl c) { return kFirstConsoleControlId + static_cast<int>(c); }
inline constexpr char kConsoleSendText[] = "发送(&S)";

// Why the viewer has no screen to show, beyond the reasons the guardian
// gives over the channel.
enum class ViewerFault {
  NotInstalled,  // this copy has no service
  NotRunning,    // its service is not running (no pipe)
  AccessDenied,  // the pipe's access list refuses this user
  NoAnswer,      // the guardian did not answer in time
  NotTheGuardian,  // another process serves the pipe's name: refused, nothing sent
};
std::string ViewerNote(ViewerFault fault);
// The note for a reason the guardian's answer gave ("" for none); an unknown
// reason is told as it came.
std::string ReasonNote(std::string_view reason);
// The note for a line refused before it was sent, "" when it may go.
std::string LineNote(std::string_view line);
// The note after a line went through.
inline constexpr char kLineSentNote[] = "已发送。";

// The screen's rows as the channel sends them, as an edit control shows
// them: CR LF between rows.
std::string ScreenForEdit(std::string_view rows);

}  // namespace zn
