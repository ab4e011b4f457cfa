#pragma once
#include <string>
#include <vector>

#include "guardian/EndWarnings.h"
#include "settings/SettingsKeys.h"

namespace zn {

// A way to type a line into the server the guardian launched (its console,
// its remote console), for the ends it chooses and the warnings before them.
// Every call is on the tick's thread and never waits: a line is queued for
// the channel's own thread, and what becomes of it is the channel's to tell.
class IServerLines {
 public:
  virtual ~IServerLines() = default;
  // Whether a line can reach the server held now, under these settings.
  virtual bool Reaches(const sServerCFG& settings) = 0;
  virtual void Send(const std::string& line) = 0;
  // A line for the players' chat: as it stands where the way in carries it
  // intact, else its ASCII form.
  virtual void Say(const WarningText& warning) {
    Send("say " + (PrintableAscii(warning.text) ? warning.text : warning.ascii));
  }
};

// Several ways in, in the order preferred (the console before the remote
// console): each line goes through the first that reaches the server.
class FirstLinesThatReach final : public IServerLines {
 public:
  explicit FirstLinesThatReach(std::vector<IServerLines*> ways) : ways_(std::move(ways)) {}
  bool Reaches(const sServerCFG& settings) override {
    chosen_ = nullptr;
    for (IServerLines* way : ways_)
      if (way->Reaches(settings)) {
        chosen_ = way;
        return true;
      }
    return false;
  }
  // Through the way the last Reaches chose; none chosen, nowhere.
  void Send(const std::string& line) override {
    if (chosen_) chosen_->Send(line);
  }
  void Say(const WarningText& warning) override {
    if (chosen_) chosen_->Say(warning);
  }

 private:
  std::vector<IServerLines*> ways_;
  IServerLines* chosen_ = nullptr;
};

}  // namespace zn
