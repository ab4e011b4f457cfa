#include "window/ConsoleView.h"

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
      {kReasonNoServer, "服务器没有运行。"},
      {kReasonTakenOver, "此服务器是守护者接管的已在运行的服务器，没有控制台通道；服务器重新启动后即可使用。"},
      {kReasonStarting, "正在连接服务器控制台……"},
      {kReasonNotAnswering, "服务器控制台没有响应。"},
      {kReasonNotAscii, "服务器只接受英文字母、数字和符号，此行含有其他字符（例如中文），未发送。"},
      {kReasonTooLong, "此行太长（最多255个字符），未发送。"},
      {kReasonBusy, "待发送的命令太多，请稍后再试。"},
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

std::string ScreenForEdit(std::string_view rows) {
  std::string out;
  out.reserve(rows.size() + rows.size() / 40);
  for (char c : rows) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace zn
