#include "window/ConsoleView.h"

#include <algorithm>

#include "console/ConsoleProtocol.h"
#include "console/ConsoleRelay.h"
#include "window/Layout.h"

namespace zn {

std::string ConsoleCaption(int instance) { return FormCaption(instance) + kConsoleCaptionSuffix; }

std::string ViewerNote(ViewerFault fault) {
  switch (fault) {
    case ViewerFault::NotInstalled:
      return "守护者尚未安装：请先在配置窗口中按“开始”安装守护者。";
    case ViewerFault::NotRunning:
      return "守护者没有运行：请在“服务”中启动它，或在配置窗口中重新安装。";
    case ViewerFault::AccessDenied:
      return "拒绝访问：服务器控制台只对管理员开放，请以管理员身份运行。";
    case ViewerFault::NoAnswer:
      return "守护者没有应答，正在重试……";
    case ViewerFault::NotTheGuardian:
      return "已拒绝连接：本地通道由其他进程占用，不是守护者，未发送任何内容。正在重试……";
  }
  return {};
}

std::string ReasonNote(std::string_view reason) {
  struct Row {
    const char* reason;
    const char* note;
  };
  static const Row kNotes[] = {
      {kReasonConsoleOff,
       "控制台未开启：在 ZNTP.INI 的 [服务器设置] 中加入一行 控制台=1，服务器下次启动时即可使用。"},
      {kReasonConsoleNextStart, "控制台已开启，在服务器下次启动时生效（正在运行的服务器启动时控制台尚未开启）。"},
      {kReasonNoServer, "服务器没有运行。"},
      {kReasonTakenOver, "此服务器是守护者接管的已在运行的服务器，没有控制台通道；服务器重新启动后即可使用。"},
      {kReasonStarting, "正在连接服务器控制台……"},
      {kReasonNotAnswering, "服务器控制台没有响应。"},
      {kReasonNotAscii, "服务器只接受英文字母、数字和符号，此行含有其他字符（例如中文），未发送。"},
      {kReasonTooLong, "此行太长（最多255个字符），未发送。"},
      {kReasonBusy, "待发送的命令太多，请稍后再试。"},
      {kReasonNotSent, "服务器控制台没有响应，此行未发送。"},
      {kReasonSentNoAnswer, "已发送，服务器控制台尚未响应：此行可能稍后执行，请勿重复发送。"},
      {kReasonNotTaken, "服务器控制台没有接受此行。"},
  };
  if (reason.empty()) return {};
  for (const Row& r : kNotes)
    if (reason == r.reason) return r.note;
  return "守护者拒绝了请求：" + std::string(reason);
}

std::string LineNote(std::string_view line) {
  switch (CheckConsoleLine(line)) {
    case LineFault::NotAscii:
      return ReasonNote(kReasonNotAscii);
    case LineFault::TooLong:
      return ReasonNote(kReasonTooLong);
    case LineFault::None:
      break;
  }
  return {};
}

LineReply LineReplyOf(bool delivered, bool answered, const ChannelAnswer& answer) {
  if (!delivered) return {false, "未能连接守护者，此行未发送。"};
  if (!answered) return {false, "守护者没有应答，此行可能已发送：请先查看屏幕，勿重复发送。"};
  if (answer.ok) return {true, kLineSentNote};
  if (answer.reason == kReasonSentNoAnswer) return {true, ReasonNote(answer.reason)};
  // Reasons about the line tell of it themselves; those about the console
  // are told with the line's fate after them.
  for (const char* own : {kReasonNotSent, kReasonNotAscii, kReasonTooLong, kReasonNotTaken})
    if (answer.reason == own) return {false, ReasonNote(answer.reason)};
  return {false, ReasonNote(answer.reason) + "此行未发送。"};
}

Box FitInWorkArea(Box frame, Box work) {
  frame.width = std::min(frame.width, work.width);
  frame.height = std::min(frame.height, work.height);
  frame.left = std::clamp(frame.left, work.left, work.left + work.width - frame.width);
  frame.top = std::clamp(frame.top, work.top, work.top + work.height - frame.height);
  return frame;
}

}  // namespace zn
