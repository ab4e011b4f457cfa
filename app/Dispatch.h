#pragma once
#include "app/Mode.h"
#include "settings/SettingsEncoding.h"

namespace zn {

class TfMain;

// The mode dispatch, run once both objects are built. The fill comes first
// in every mode, so the silent actions see the loaded settings in the
// window's fields. Returns the mode it chose; the caller runs the service in
// service mode. Whatever an action throws reaches the caller.
// What the settings file's check found at start-up is told here outside
// service mode (the guardian tells it in service mode): recorded under the
// copy's own service, and, when the file stayed UTF-8, shown over the
// window when it opens.
// exitCode is the process's: not 0 when the action was refused.
Mode ServiceCreate(TfMain& window, SettingsFileCheck& settingsCheck, int& exitCode);

// /Install refused before it wrote or installed anything: the settings file
// stayed UTF-8 (GBK lacks a character of it).
inline constexpr int kInstallRefusedExitCode = 3;
inline constexpr char kInstallRefusedText[] = "守护者未安装。";

// Upper-cases by the system's locale rules.
std::string SystemUpper(std::string text);

}  // namespace zn
