#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The reads and writes of the settings file, each a walk over kSettingKeys.

// The record holds 8 bits. Wrapping would turn a stored 300 into 44 and -1
// into 255 (one attempt becoming 256), so out-of-range counts saturate.
uint8_t RetryCountToRecord(int32_t value);

// Fills every field from the file; a missing file or key gives the defaults.
void LoadSettings(sServerCFG& record, TIniFile& file, const std::string& exeFolder);

// Sets the record's fields from the form, then writes the written keys in
// order. A refused write throws EIniFileException after the earlier keys are
// written.
void StoreSettings(sServerCFG& record, TIniFile& file, const SettingsForm& form);

// The guardian's read: each key defaults to the record's current value.
void GuardianRead(GuardianSettings& out, TIniFile& file, const sServerCFG& defaults);

// The number after "-port" in the server's parameters (the port the server
// answers queries on), else 27015.
int32_t QueryPortFromParams(std::string_view serverParams);

// Invalid or out-of-range values give the defaults: port 1 to 65535,
// silence 3 to 86400 s, grace 0 to 86400 s.
HangSettings ReadHangSettings(TIniFile& file, const std::string& serverParams);

// The times as written; a wait outside 0 to 1440 minutes gives the default.
ScheduleSettings ReadScheduleSettings(TIniFile& file);

// The alert keys as written; each absent key is the empty text.
AlertSettings ReadAlertSettings(TIniFile& file);

}  // namespace zn
