#pragma once
#include <string>
#include <vector>

#include "status/StatusReport.h"

namespace zn {

// /Status on the platform: what each installed guardian is, gathered from
// the service control manager, the settings files beside the copies, the
// local channel and the servers' own info query.

// Each instance's channel gets this long to connect and to answer.
inline constexpr unsigned long kStatusChannelMs = 1000;
// Every server is asked at once, and given this long in all to answer.
inline constexpr unsigned long kStatusQueryMs = 700;

std::vector<InstanceStatus> GatherStatus();

// Where the report goes.
enum class StatusOutput {
  Console,     // the standard output (a console, a pipe or a file), else the parent's console
  ConsoleOrBox // as Console, but a program started without any shows the text in a message box
};

// "/Status" or "/Status json": gathers, writes, and returns the exit code.
int RunStatus(const std::vector<std::string>& params, StatusOutput output);

// Seconds since 1970 as the local time of day, "2026-11-01 05:00:00".
std::string LocalTimeText(int64_t unixSeconds);

}  // namespace zn
