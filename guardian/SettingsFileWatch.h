#pragma once
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "guardian/Watch.h"
#include "settings/SettingsEncoding.h"

namespace zn {

// What the settings file's check found, as the outcome the sinks are told.
Outcome SettingsFileOutcome(const SettingsFileNote& note);

// A refusal of the read as the outcome the sinks are told.
Outcome SettingRefusalOutcome(const SettingRefusal& refusal);

// The settings file's check as the guardian runs it: before each read a
// file saved as UTF-8 becomes GBK, and what the check found (also at
// start-up, before the guardian ran) is told to the sinks as the watches'
// notices are. Each value the read does not take, and each key it does not
// know, is told once per value: again only once the file says another (or
// said something it took in between). It never asks for a termination.
class SettingsFileWatch final : public IWatch {
 public:
  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  // The check start-up made and looked with; none: nothing is checked.
  void Follow(SettingsFileCheck& check) { check_ = &check; }
  void BeforeRead() {
    if (check_) check_->Look();
  }
  std::optional<Outcome> Notice() override {
    if (check_)
      if (std::optional<SettingsFileNote> note = check_->TakeNote()) return SettingsFileOutcome(*note);
    if (refusals_.empty()) return std::nullopt;
    Outcome next = std::move(refusals_.front());
    refusals_.pop_front();
    return next;
  }
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  SettingsFileCheck* check_ = nullptr;
  std::map<std::string, std::string> told_;  // key: the refused value last told
  std::deque<Outcome> refusals_;             // one a notice, in the read's order
};

}  // namespace zn
