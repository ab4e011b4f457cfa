/*
 * Declares the on-disk ISettingsFileBytes that SettingsFileCheck can work through, with one
 * instance shared by the callers of Instance().
 */
#pragma once
#include "settings/SettingsEncoding.h"

namespace zn {

// The settings file's bytes on disk and the platform's conversions.
class WinSettingsFileBytes final : public ISettingsFileBytes {
 public:
  std::optional<Stamp> StampOf(const std::string& path) override;
  std::optional<std::string> ReadAll(const std::string& path) override;
  bool WriteCopy(const std::string& path, const std::string& bytes, const char* sddl) override;
  bool ReplaceContents(const std::string& path, const std::string& bytes) override;
  uint32_t Protect(const std::string& path, const char* sddl) override;
  uint32_t LastError() override { return lastError_; }
  AnsiConversion ToAnsi(std::string_view utf8) override;
  static WinSettingsFileBytes& Instance();

 private:
  // 0, or the platform's error.
  uint32_t WriteNew(const std::string& path, const std::string& bytes, const char* sddl);
  // Set by WriteCopy and ReplaceContents alone, 0 on success, so LastError has to be read before
  // the next write; Protect returns its error directly.
  uint32_t lastError_ = 0;
};

}  // namespace zn
