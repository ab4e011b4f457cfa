/*
 * Words a restart warning in two forms, full text and printable ASCII; a notice replaces the stock
 * wording in each form that can carry it.
 */
#include "guardian/EndWarnings.h"

namespace zn {

bool PrintableAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

WarningText WarningFor(const std::string& notice, Outcome::Kind why, int secondsLeft) {
  const bool minutes = secondsLeft >= 60;
  // Rounded down to whole minutes: 119 gives 1 min, 59 stays 59 s.
  const std::string n = std::to_string(minutes ? secondsLeft / 60 : secondsLeft);
  const std::string leftZh = n + (minutes ? " 分钟" : " 秒");
  const std::string leftEn = n + (minutes ? " min" : " s");
  const bool update = why == Outcome::UpdateEnding;
  WarningText w;
  w.ascii = "Server restarts in " + leftEn + (update ? " (game update)" : " (scheduled restart)");
  if (notice.empty()) {
    w.text = "服务器将在 " + leftZh + "后重启（" + (update ? "游戏更新" : "定时重启") + "）";
  } else if (PrintableAscii(notice)) {
    w.text = w.ascii = notice + " (" + leftEn + ")";
  } else {
    // ascii keeps the stock English sentence here, since this notice has bytes it cannot hold.
    w.text = notice + "（" + leftZh + "）";
  }
  return w;
}

}  // namespace zn
