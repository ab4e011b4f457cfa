#pragma once
#include <string>

#include "settings/SettingsKeys.h"

namespace zn {

// "Zenthrop /Check": the settings file as the guardian reads it. The report
// (GBK, CR LF lines): the file, each key with its value as understood (a
// secret's only as set or not), then each value not taken with why and what
// counts instead, and each key no setting has.
std::string SettingsCheckText(const std::string& file, bool exists, const sServerCFG& read);

// Said of a file saved as UTF-8, which the guardian converts before it reads
// (or, when GBK lacks a character of it, reads as no section at all).
inline constexpr char kCheckUtf8Note[] =
    "该文件是以UTF-8编码保存的：守护者读取前会把它转换为GBK（无法转换时其中的设置都不会生效）。"
    "请用记事本以“ANSI”编码另存。";

// 0 only when nothing was refused.
inline constexpr int kCheckRefusedExitCode = 1;
inline int SettingsCheckExitCode(const sServerCFG& read) { return read.Refusals.empty() ? 0 : kCheckRefusedExitCode; }

}  // namespace zn
