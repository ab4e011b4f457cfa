#pragma once
#include "settings/IniFile.h"

namespace zn {

// The profile functions of the platform, GBK bytes in and out.
class WinProfile final : public IProfile {
 public:
  std::string Read(const std::string& file, const std::string& section, const std::string& key,
                   const std::string& def) override;
  bool Write(const std::string& file, const std::string& section, const std::string& key,
             const std::string& value) override;
  std::vector<std::string> Keys(const std::string& file, const std::string& section) override;
  static WinProfile& Instance();
};

}  // namespace zn
