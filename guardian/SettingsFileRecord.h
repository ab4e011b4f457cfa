#pragma once
#include "guardian/EventRecord.h"
#include "settings/SettingsEncoding.h"

namespace zn {

// Before a read of the settings file: a file saved as UTF-8 is converted,
// and what the check found (also at start-up, before the guardian ran) goes
// to the record.
inline void NoteSettingsFile(SettingsFileCheck& check, EventRecorder& record) {
  check.Look();
  if (std::optional<SettingsFileNote> note = check.TakeNote()) record.SettingsFile(*note);
}

}  // namespace zn
