#pragma once
#include <cstdint>
#include <string>

#include "settings/IniFile.h"

namespace zn {

inline constexpr char kSettingsFileName[] = "ZNTP.INI";
inline constexpr char kSection[] = "服务器设置";
inline constexpr char kKeyServerPath[] = "服务器路径";
inline constexpr char kKeyServerParams[] = "启动参数";
inline constexpr char kKeyAutoRetry[] = "自动重试";
inline constexpr char kKeyRetryCount[] = "重试次数";
inline constexpr char kKeyStartServer[] = "启动服务器";
inline constexpr char kKeyHideWindow[] = "隐藏服务器窗口";
inline constexpr char kDefaultServerParams[] =
    "-game cstrike -port 27015 -nomaster -insecure +map de_dust2 +maxplayers 12 +sv_lan 1";
inline constexpr int32_t kDefaultRetryCount = 3;

// The window's settings record: one per process.
struct sServerCFG {
  std::string ServerPath;
  std::string ServerParams;
  bool AutoRetry = false;
  uint8_t RetryCount = 0;
  bool StartServer = false;
  bool HideWindow = false;
};

// The guardian's own copy: the retry count keeps its full signed range.
struct GuardianSettings {
  std::string ServerPath;
  std::string ServerParams;
  bool StartServer = false;
  bool AutoRetry = false;
  int32_t RetryCount = 0;
  bool HideWindow = false;
};

// The record holds 8 bits. Wrapping would turn a stored 300 into 44 and -1
// into 255 (one attempt becoming 256), so out-of-range counts saturate.
uint8_t RetryCountToRecord(int32_t value);

// Fills every field from the file; a missing file or key gives the defaults.
void LoadSettings(sServerCFG& record, TIniFile& file, const std::string& exeFolder);

// Sets all six fields, then writes keys 1 to 6 in order. A refused write
// throws EIniFileException after the earlier keys are written.
void StoreSettings(sServerCFG& record, TIniFile& file, const std::string& serverPath,
                   const std::string& serverParams, bool autoRetry, const std::string& retryCountText,
                   bool startServer, bool hideWindow);

// The guardian's read: each key defaults to the record's current value.
void GuardianRead(GuardianSettings& out, TIniFile& file, const sServerCFG& defaults);

}  // namespace zn
