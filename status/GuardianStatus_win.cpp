#include "status/GuardianStatus_win.h"

#include <windows.h>

#include "status/StatusReport.h"

namespace zn {
namespace {

int64_t UnixNow() {
  FILETIME t;
  GetSystemTimeAsFileTime(&t);
  const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<int64_t>((ticks - 116444736000000000ULL) / 10000000ULL);
}

}  // namespace

GuardianStatus::GuardianStatus(const std::string& instanceName)
    : record_(instanceName),
      figures_([] { return static_cast<uint64_t>(GetTickCount64()); }, UnixNow),
      front_(instanceName, figures_, [this](const EventEntry& e) { record_.Write(e); }),
      sink_(figures_, [this](const StatusSettings& s, int32_t queryPort) { front_.Configure(s, queryPort); },
            [this] { front_.Stop(); }) {}

void GuardianStatus::Serve(ChannelVerbs& verbs) {
  verbs.Register(kStatusVerb, [this](std::string_view argument) {
    return ChannelAnswer::Ok(FiguresPayload(figures_.Now(), argument == kWithLastLines));
  });
}

}  // namespace zn
