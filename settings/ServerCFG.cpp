#include "settings/ServerCFG.h"

#include "settings/IntText.h"

namespace zn {

uint8_t RetryCountToRecord(int32_t value) {
  if (value < 0) return 0;
  if (value > 255) return 255;
  return static_cast<uint8_t>(value);
}

void LoadSettings(sServerCFG& r, TIniFile& f, const std::string& exeFolder) {
  r.ServerPath = f.ReadString(kSection, kKeyServerPath, exeFolder);
  r.ServerParams = f.ReadString(kSection, kKeyServerParams, kDefaultServerParams);
  r.AutoRetry = f.ReadBool(kSection, kKeyAutoRetry, false);
  r.RetryCount = RetryCountToRecord(f.ReadInteger(kSection, kKeyRetryCount, kDefaultRetryCount));
  r.StartServer = f.ReadBool(kSection, kKeyStartServer, true);
  r.HideWindow = f.ReadBool(kSection, kKeyHideWindow, true);
}

void StoreSettings(sServerCFG& r, TIniFile& f, const std::string& serverPath, const std::string& serverParams,
                   bool autoRetry, const std::string& retryCountText, bool startServer, bool hideWindow) {
  r.ServerPath = serverPath;
  r.ServerParams = serverParams;
  r.AutoRetry = autoRetry;
  r.RetryCount = RetryCountToRecord(StrToIntDef(retryCountText, kDefaultRetryCount));
  r.StartServer = startServer;
  r.HideWindow = hideWindow;

  f.WriteString(kSection, kKeyServerPath, r.ServerPath);
  f.WriteString(kSection, kKeyServerParams, r.ServerParams);
  f.WriteBool(kSection, kKeyAutoRetry, r.AutoRetry);
  f.WriteInteger(kSection, kKeyRetryCount, r.RetryCount);
  f.WriteBool(kSection, kKeyStartServer, r.StartServer);
  f.WriteBool(kSection, kKeyHideWindow, r.HideWindow);
}

void GuardianRead(GuardianSettings& g, TIniFile& f, const sServerCFG& d) {
  g.ServerPath = f.ReadString(kSection, kKeyServerPath, d.ServerPath);
  g.ServerParams = f.ReadString(kSection, kKeyServerParams, d.ServerParams);
  g.AutoRetry = f.ReadBool(kSection, kKeyAutoRetry, d.AutoRetry);
  g.RetryCount = f.ReadInteger(kSection, kKeyRetryCount, d.RetryCount);
  g.StartServer = f.ReadBool(kSection, kKeyStartServer, d.StartServer);
  g.HideWindow = f.ReadBool(kSection, kKeyHideWindow, d.HideWindow);
}

}  // namespace zn
