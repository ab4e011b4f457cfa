/*
 * Builds the settings check's report from a record already filled: one pass over kSettingKeys for
 * the values, then one over the refusals, opening no file itself.
 */
#include "settings/SettingsCheck.h"

#include "settings/ServerCFG.h"

namespace zn {

std::string SettingsCheckText(const std::string& file, bool exists, const sServerCFG& read) {
  std::string out = "设置文件 " + file + (exists ? "" : "（不存在，每个键取默认值）") + "\r\n[" + kSection +
                    "]，守护者读到的值：\r\n";
  for (const SettingKey& k : kSettingKeys) {
    std::string value = ValueText(read, k);
    if (k.secret) value = value.empty() ? "（未设置）" : "（已设置，不显示）";
    out += std::string("  ") + k.key + "=" + value + "\r\n";
  }
  if (read.Refusals.empty()) return out + "没有不被采用的值。\r\n";
  // An unknown key has no value or fallback to show, so its line gives only the key and the
  // reason; for a refused value, an empty fallback is spelled out as 空值.
  for (const SettingRefusal& r : read.Refusals)
    if (r.why == SettingRefusal::UnknownKey)
      out += "未知的键：" + r.key + "（" + RefusalText(r) + "，不读取；请检查拼写）\r\n";
    else
      out += "不被采用：" + r.key + "=" + r.value + "（" + RefusalText(r) + "），改用 " +
             (r.used.empty() ? std::string("空值") : r.used) + "\r\n";
  return out + "共 " + std::to_string(read.Refusals.size()) + " 处不被采用。\r\n";
}

}  // namespace zn
