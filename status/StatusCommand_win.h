#pragma once
#include <string>
#include <vector>

#include "status/StatusReport.h"

namespace zn {

// /Status on the platform: what each installed guardian is, gathered from
// the service control manager, the settings files beside the copies, the
// local channel and the servers' own info query.

// What is asked, and how long each may take. The channels are all asked at
// once, each on a thread of its own, beside the servers' queries: a copy
// that hangs costs its own time once, never once per copy.
struct GatherLimits {
  unsigned long channelMs;  // each instance's channel, to connect and then to answer
  unsigned long queryMs;    // every server is asked at once, and given this long in all
  bool askChannels;
  bool askServers;
  bool detail;  // the host page's figures, not only /Status's
};
inline constexpr GatherLimits kStatusGather{1000, 700, true, true, false};
// The host page, asked while a browser waits and again every few seconds.
inline constexpr GatherLimits kPageGather{400, 500, true, true, true};
// Prometheus's discovery: the registrations and settings files alone.
inline constexpr GatherLimits kDiscoveryGather{0, 0, false, false, false};

std::vector<InstanceStatus> GatherStatus(const GatherLimits& limits = kStatusGather);

// Where the report goes.
enum class StatusOutput {
  Console,     // the standard output (a console, a pipe or a file), else the parent's console
  ConsoleOrBox // as Console, but a program started without any shows the text in a message box
};

// "/Status" or "/Status json": gathers, writes, and returns the exit code.
int RunStatus(const std::vector<std::string>& params, StatusOutput output);

// Writes text to the standard output (or error) as RunStatus does: onto a
// console as its characters, else as the bytes; false when there is nowhere
// to write.
bool WriteReport(const std::string& text, unsigned codePage, bool toError = false);

// Seconds since 1970 as the local time of day, "2026-11-01 05:00:00".
std::string LocalTimeText(int64_t unixSeconds);
// The wall clock, in seconds since 1970.
int64_t UnixNow();

}  // namespace zn
