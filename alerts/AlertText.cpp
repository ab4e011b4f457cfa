/*
 * Builds the text of an alert from an event, the place it comes from and the counts of other
 * events it stands for. AlertMessageText joins the parts line by line, taking the title from the
 * kind's row, the particulars from AlertDetail and the tally from HeldText. The functions keep no
 * state, and the tally and the last output are left out when empty.
 */
#include "alerts/AlertText.h"

#include "record/EventRecord.h"
#include "guardian/ServiceIdentity.h"

namespace zn {

uint32_t HeldCounts::Total() const {
  uint32_t n = 0;
  for (uint32_t c : byKind) n += c;
  return n;
}

std::string AlertDetail(const AlertEvent& event) {
  const Outcome& e = event.outcome;
  const std::string error = ErrorText(e.error, event.errorText);
  switch (event.kind) {
    case AlertKind::Ended:
      // The record's text of the code: a crash's in words as well.
      return "退出代码 " + ExitCodeText(e.exitCode) + "，运行了 " + DurationText(e.uptimeMs);
    case AlertKind::NotAnswering:
      return "进程 " + std::to_string(e.pid) + " 已 " + std::to_string(e.silenceSeconds) + " 秒未响应查询";
    case AlertKind::HeldUpByDialog:
      return "进程 " + std::to_string(e.pid) + " 的对话框“" + e.caption + "”：" + e.text;
    case AlertKind::LaunchRetried:
      return "错误 " + error + "，第 " + std::to_string(e.retry) + " 次重试，共 " + std::to_string(e.retryCount) +
             " 次";
    case AlertKind::GaveUp:
      return "尝试 " + std::to_string(e.attempts) + " 次后仍无法启动服务器（最后的错误 " + error +
             "）。请检查服务器文件夹，然后重新安装守护者。";
    case AlertKind::GuardianRestarted:
      return "守护者的进程被结束或崩溃（或电脑断电），服务管理器已重新启动它";
    case AlertKind::DiskLow:
      return "剩余 " + BytesText(e.freeBytes) + "，共 " + BytesText(e.totalBytes) + "；磁盘写满会让服务器停止运行";
    case AlertKind::UpdateEnding:
      // A negative humans stands for an unknown number of players, so the wait is marked as such
      // and not passed off as a counted one.
      return "版本 " + std::to_string(e.oldBuild) + " → " + std::to_string(e.newBuild) + "，等待空服 " +
             std::to_string(e.waitedMinutes) + " 分钟" + (e.humans < 0 ? "（人数未知）" : "") + "；更新完成后自动启动";
    case AlertKind::UpdateCheckFailed:
      return UpdateCheckFaultText(e) + "；改正之前不会更新游戏";
    case AlertKind::UpdateClientOpen:
      return e.file + " 可被 " + e.accounts + " 修改；服务器照常运行。请在以管理员身份运行的命令提示符中执行：\r\n" +
             e.fix;
    case AlertKind::Updated:
      return "版本 " + std::to_string(e.oldBuild) + " → " + std::to_string(e.newBuild) + "，用时 " +
             DurationText(e.tookMs) + "（更新程序运行了 " + std::to_string(e.attempts) + " 次）";
    case AlertKind::UpdateRolledBack: {
      const std::string to = std::to_string(e.newBuild);
      std::string out = "版本 " + to + " ";
      // Two ways lead here: the install failed, told with its exit code and whatever text and
      // caption hold, or the new build was started and did not answer within its grace time.
      if (e.updateFailed) {
        out += "安装失败（退出代码 " + ExitCodeText(e.exitCode);
        if (!e.text.empty()) out += "，" + e.text;
        if (!e.caption.empty()) out += "，状态 " + e.caption;
        out += "）";
      } else {
        out += "在启动宽限时间内无响应";
      }
      out += "；已放回版本 " + std::to_string(e.oldBuild) + " 的引擎文件";
      if (e.error) out += "，未能放回的文件：" + error;
      return out + "。删除服务器目录中的 ZNTP.UPDATE.REFUSED 之前不再尝试版本 " + to;
    }
  }
  // Reached by a kind with no case above; its detail line is then empty.
  return {};
}

std::string HeldText(const HeldCounts& held) {
  if (held.Total() == 0) return {};
  std::string out = "另有 " + std::to_string(held.Total()) + " 次：";
  bool first = true;
  // Kinds come out in the table's order, not by size or time: Ended 2 and DiskLow 1 give a total
  // of 3, then 意外结束 2 次，磁盘空间不足 1 次.
  for (const AlertKindRow& row : kAlertKinds) {
    const uint32_t n = held.byKind[static_cast<size_t>(row.kind)];
    if (n == 0) continue;
    if (!first) out += "，";
    out += std::string(row.shortName) + " " + std::to_string(n) + " 次";
    first = false;
  }
  return out;
}

std::string AlertMessageText(const std::string& keyword, const AlertPlace& place, const AlertEvent& event,
                             const HeldCounts& held) {
  std::string out;
  if (!keyword.empty()) out += keyword + " ";
  const AlertKindRow& row = RowOf(event.kind);
  // A null notStartedTitle falls back to the usual title, so a DiskLow event reads the same
  // whatever startedAgain says.
  const char* title = !event.startedAgain && row.notStartedTitle ? row.notStartedTitle : row.title;
  out += std::string(kServiceDisplayName) + "告警：" + title + "\n";
  out += AlertDetail(event) + "\n";
  if (!event.outcome.lastLines.empty()) {
    out += "服务器最后的输出：\n";
    for (const std::string& line : event.outcome.lastLines) out += line + "\n";
  }
  if (const std::string h = HeldText(held); !h.empty()) out += h + "\n";
  out += "主机：" + place.host + "\n";
  out += "服务：" + place.service + "\n";
  out += "服务器：" + place.folder + "\n";
  // The time closes the message, with no line end after it.
  out += "时间：" + event.time;
  return out;
}

}  // namespace zn
