#include "guardian/SettingsFileWatch.h"

#include <algorithm>
#include <iterator>

#include <utility>

#include "settings/ServerCFG.h"

namespace zn {

Outcome SettingsFileOutcome(const SettingsFileNote& n) {
  if (n.kind == SettingsFileNote::Converted)
    return {.kind = Outcome::SettingsFileConverted, .file = n.file, .copy = n.copy};
  return {.kind = Outcome::SettingsFileNotConverted, .error = n.error, .file = n.file, .codePoint = n.lacking};
}

Outcome SettingRefusalOutcome(const SettingRefusal& r) {
  if (r.why == SettingRefusal::UnknownKey) return {.kind = Outcome::SettingUnknownKey, .leftOut = {r.key}};
  return {.kind = Outcome::SettingRefused, .leftOut = {r.key, r.value, r.used, RefusalText(r)}};
}

void SettingsFileWatch::Observe(const WatchedServer&, const sServerCFG& settings) {
  // A key whose value is taken again drops out: the same refusal later is
  // a change of the value, and news.
  std::map<std::string, std::string> now;
  for (const SettingRefusal& r : settings.Refusals) {
    // A refusal with a meaning of its own (a deletion key's: keep every log)
    // is told by the capability it governs, in an entry of its own.
    const auto row = std::find_if(std::begin(kSettingKeys), std::end(kSettingKeys),
                                  [&r](const SettingKey& k) { return r.key == k.key; });
    if (row != std::end(kSettingKeys) && row->refusedText) continue;
    const auto told = told_.find(r.key);
    if (told == told_.end() || told->second != r.value) refusals_.push_back(SettingRefusalOutcome(r));
    now[r.key] = r.value;
  }
  told_ = std::move(now);
}

}  // namespace zn
