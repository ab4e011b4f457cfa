#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "settings/IniFile.h"

// The profile functions in memory, with the platform's limits: a value
// longer than kMaxValue comes back cut to one byte more, an absent key gives
// the default.
class FakeProfile final : public zn::IProfile {
 public:
  using Key = std::tuple<std::string, std::string, std::string>;  // file, section, key
  std::map<Key, std::string> values;
  std::vector<std::string> writes;  // keys in the order written
  int refuseFromWrite = -1;         // the n-th write (0-based) and all later ones fail
  int reads = 0;

  std::string Read(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def) override {
    ++reads;
    auto it = values.find({file, section, key});
    std::string v = it == values.end() ? def : it->second;
    if (v.size() > kMaxValue) v.resize(kMaxValue + 1);
    return v;
  }
  bool Write(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value) override {
    if (refuseFromWrite >= 0 && static_cast<int>(writes.size()) >= refuseFromWrite) return false;
    writes.push_back(key);
    values[{file, section, key}] = value;
    return true;
  }
  // In the map's order, not the file's: the reads take no order from it.
  std::vector<std::string> Keys(const std::string& file, const std::string& section) override {
    std::vector<std::string> keys;
    for (const auto& [k, v] : values)
      if (std::get<0>(k) == file && std::get<1>(k) == section) keys.push_back(std::get<2>(k));
    return keys;
  }
  void Set(const std::string& file, const std::string& key, const std::string& value);
  std::string Get(const std::string& file, const std::string& key) const;
  bool Has(const std::string& file, const std::string& key) const;
};

#include "settings/ServerCFG.h"

inline void FakeProfile::Set(const std::string& file, const std::string& key, const std::string& value) {
  values[{file, zn::kSection, key}] = value;
}
inline std::string FakeProfile::Get(const std::string& file, const std::string& key) const {
  auto it = values.find({file, zn::kSection, key});
  return it == values.end() ? std::string("<absent>") : it->second;
}
inline bool FakeProfile::Has(const std::string& file, const std::string& key) const {
  return values.count({file, zn::kSection, key}) != 0;
}
