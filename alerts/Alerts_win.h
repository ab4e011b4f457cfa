#pragma once
#include <functional>
#include <string>

#include "guardian/OutcomeSink.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The alerts of the guardian's instance named service, over the platform,
// made on first use (the first call's arguments hold for good). settings:
// the guardian's current settings, read on the thread that tells the sink.
// Failures go to the instance's restart record.
IOutcomeSink& GuardianAlerts(const std::string& service, std::function<const sServerCFG&()> settings);

}  // namespace zn
