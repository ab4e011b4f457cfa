#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

namespace zn {

// The reads and writes of the settings file, each a walk over kSettingKeys.

// The window's view of the retry count holds 8 bits (0 to 255). Wrapping
// would turn a stored 300 into 44 and -1 into 255 (one attempt becoming
// 256), so out-of-range counts saturate.
uint8_t RetryCountToRecord(int32_t value);

// The window's load: fills the written keys' fields from the file, the
// retry count kept in 0 to 255; a missing file or key gives the defaults.
void LoadSettings(sServerCFG& record, TIniFile& file, const std::string& exeFolder);

// What the window's fields say, as the record Apply stores: the retry count
// text read by the integer rule with its default.
sServerCFG FormEntry(std::string serverPath, std::string serverParams, bool autoRetry,
                     const std::string& retryCountText, bool startServer, bool hideWindow);

// A written key changed both in the window and, since the window read the
// file, by hand: whether the window's value is written over the file's.
// Each value as the file would say it.
using ChangedBoth = std::function<bool(const SettingKey& key, const std::string& inFile, const std::string& inWindow)>;

// Apply: sets the record's written fields from what was entered (the retry
// count kept in 0 to 255), then writes the written keys in order. `seen` is
// what the window read (or last wrote), kept up to date here; none: the
// record is. A file whose written keys still say so gets all of them written. A file edited by hand since keeps its
// edits: only the keys changed in the window are written, a key changed in
// both is written only when `ask` says so (no ask: the window's), and the
// record takes the file's value of every key not written. Returns the keys
// whose file value the record took, for the window to show. A refused write
// throws EIniFileException after the earlier keys are written. A key the
// file holds too long to read is not written unless what was entered
// changed its field.
std::vector<const SettingKey*> StoreSettings(sServerCFG& record, TIniFile& file, const sServerCFG& entered,
                                             const ChangedBoth& ask = {}, sServerCFG* seen = nullptr);

// The guardian's read: every key, each written one defaulting to the
// window's record, the retry count in its full signed range; what it did not
// take, and the keys of the section no row names, in out.Refusals.
void GuardianRead(sServerCFG& out, TIniFile& file, const sServerCFG& defaults);

// A row names the key (its ASCII letters in any case, as the platform's
// profile functions match them).
bool KnownKey(std::string_view key);

// The row's value in the record, as the file would say it: a text as it is,
// a flag "1" or "0", a number in decimal.
std::string ValueText(const sServerCFG& record, const SettingKey& key);

// Why a value was not taken, as the record's entry and the check say it
// (GBK): "不是整数", "不在 30 到 10080 之间".
std::string RefusalText(const SettingRefusal& refusal);

// Invalid or out-of-range values give the defaults: port 1 to 65535,
// silence 3 to 86400 s, grace 0 to 86400 s.
HangSettings ReadHangSettings(TIniFile& file, const std::string& serverParams);

// The times as written; a wait outside 0 to 1440 minutes gives the default.
ScheduleSettings ReadScheduleSettings(TIniFile& file);

// A port outside 0 to 65535 is off. The address stays text here, as the
// file holds it: what makes it one to listen on is the endpoint's rule.
StatusSettings ReadStatusSettings(TIniFile& file);

// The alert keys as written; each absent key is the empty text.
AlertSettings ReadAlertSettings(TIniFile& file);

// The server log's keys; a size outside 1 to 1024 MB or a number of days
// outside 0 to 36500 gives the default.
ServerLogSettings ReadServerLogSettings(TIniFile& file);

}  // namespace zn
