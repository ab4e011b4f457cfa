#pragma once
#include <optional>

#include "guardian/Watch.h"
#include "settings/SettingsEncoding.h"

namespace zn {

// What the settings file's check found, as the outcome the sinks are told.
Outcome SettingsFileOutcome(const SettingsFileNote& note);

// The settings file's check as the guardian runs it: before each read a
// file saved as UTF-8 becomes GBK, and what the check found (also at
// start-up, before the guardian ran) is told to the sinks as the watches'
// notices are. It never asks for a termination.
class SettingsFileWatch final : public IWatch {
 public:
  // The check start-up made and looked with; none: nothing is checked.
  void Follow(SettingsFileCheck& check) { check_ = &check; }
  void BeforeRead() {
    if (check_) check_->Look();
  }
  std::optional<Outcome> Notice() override {
    if (!check_) return std::nullopt;
    std::optional<SettingsFileNote> note = check_->TakeNote();
    if (!note) return std::nullopt;
    return SettingsFileOutcome(*note);
  }
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  SettingsFileCheck* check_ = nullptr;
};

}  // namespace zn
