#pragma once
#include <string>
#include <string_view>

#include "framework/PipeChannel.h"
#include "window/ConsoleScreen.h"
#include "window/Scale.h"

namespace zn {

// The console viewer ("Zenthrop /Console"): what its window says, kept free
// of the platform so every message is checked natively.

inline constexpr char kConsoleCaptionSuffix[] = " - 服务器控制台";
// "Halverond 守护者 - 服务器控制台", with the copy's number for a numbered one.
std::string ConsoleCaption(int instance);

// The configuration window's system-menu item that opens the viewer. Below
// 0xF000 and with the low four bits clear, as the system's own commands
// keep them.
// Its letter is one the system menu's own items leave free: 还原(R),
// 移动(M), 大小(S), 最小化(N), 最大化(X), 关闭(C).
inline constexpr char kConsoleMenuText[] = "服务器控制台(&O)";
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
// While a line is on its way; another is not taken until it is answered.
inline constexpr char kLineSendingNote[] = "正在发送……";

// What became of a typed line, from the viewer's side: whether its request
// reached the guardian whole (`delivered`), whether an answer came back
// (`answered`), and that answer. A line that surely went leaves the input
// (typing it again could run it twice); any other stays there to be sent
// again, and the note says which it was.
struct LineReply {
  bool clearInput = false;
  std::string note;
};
LineReply LineReplyOf(bool delivered, bool answered, const ChannelAnswer& answer);

// The window's frame brought within the work area: no larger than it, and
// moved into it. A 200-row screen's designed size exceeds a small screen at
// a high DPI, which would cut off the input line.
Box FitInWorkArea(Box frame, Box work);

}  // namespace zn
