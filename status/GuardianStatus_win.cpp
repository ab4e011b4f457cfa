/*
 * Joins one guardian's status parts: the sink writes the figures, which the endpoint and the
 * channel's verbs read.
 */
#include "status/GuardianStatus_win.h"

#include <windows.h>

#include "status/StatusCommand_win.h"
#include "status/StatusReport.h"

namespace zn {

// Members are built in the header's order and destroyed in reverse, so sink_ goes before the
// front_ its callbacks use.
GuardianStatus::GuardianStatus(const std::string& instanceName)
    : record_(instanceName),
      figures_([] { return static_cast<uint64_t>(GetTickCount64()); }, UnixNow),
      front_(instanceName, figures_, [this](const EventEntry& e) { record_.Write(e); }),
      sink_(figures_, [this](const StatusSettings& s, int32_t queryPort, Ipv4 address) { front_.Configure(s, queryPort, address); },
            [this] { front_.Stop(); }) {}

// Both handlers capture this, so the object must outlive their last call.
void GuardianStatus::Serve(ChannelVerbs& verbs) {
  verbs.Register(kStatusVerb, [this](std::string_view) { return ChannelAnswer::Ok(FiguresPayload(figures_.Now())); });
  verbs.Register(kStatusDetailVerb,
                 [this](std::string_view) { return ChannelAnswer::Ok(FiguresDetailPayload(figures_.Now())); });
}

}  // namespace zn
