#include "app/CheckCommand_win.h"

#include <windows.h>

#include "framework/Application.h"
#include "framework/ConsoleOut_win.h"
#include "settings/IniFile.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsCheck.h"
#include "settings/SettingsEncoding.h"
#include "settings/SettingsEncoding_win.h"

namespace zn {

int RunCheck(bool boxWithoutConsole) {
  const std::string path = ProgramFolder() + kSettingsFileName;
  TIniFile file(WinProfile::Instance(), path);
  // The guardian's defaults are the window's load.
  sServerCFG window, read;
  LoadSettings(window, file, ProgramFolder());
  GuardianRead(read, file, window);
  const std::optional<std::string> bytes = WinSettingsFileBytes::Instance().ReadAll(path);
  std::string text = SettingsCheckText(path, GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES, read);
  int code = SettingsCheckExitCode(read);
  if (bytes && SpelledInUtf8(*bytes)) {
    // Read as it is, the file's section is none the guardian knows.
    text += std::string(kCheckUtf8Note) + "\r\n";
    code = kCheckRefusedExitCode;
  }
  if (!WriteToConsole(text, CP_ACP) && boxWithoutConsole) ShowMessage(text);
  return code;
}

}  // namespace zn
