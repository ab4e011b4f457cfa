#pragma once
#include <functional>
#include <optional>

#include "guardian/OutcomeSink.h"
#include "guardian/Watch.h"
#include "framework/DottedQuad.h"
#include "status/Figures.h"

namespace zn {

// The guardian's figures as one more listener: told every outcome, and, as a
// watch that never asks for an end, shown every tick the server and the
// settings the tick read. Both are a few counters under a lock: nothing here
// waits, so the tick and a relaunch never wait for the endpoint.
// One count per end of a server, under its reason: the guardian tells its
// own termination (hung, scheduled, an error box, switched off) and, once
// the server is seen gone, the relaunch that follows as for any end; that
// relaunch, and the one a switch-on brings, are no end of their own.
class FiguresSink final : public IOutcomeSink, public IWatch {
 public:
  // What the settings now say, for the endpoint's thread: the status keys
  // and the server's query port. Called on the tick's thread; must not wait.
  using Configure = std::function<void(const StatusSettings&, int32_t queryPort, Ipv4 queryAddress)>;

  // `ending` is told when the guardian's body ends (the endpoint goes).
  FiguresSink(Figures& figures, Configure configure, std::function<void()> ending = {})
      : figures_(figures), configure_(std::move(configure)), ending_(std::move(ending)) {}

  void Told(const Outcome& outcome) override;
  void Ending() override {
    if (ending_) ending_();
  }
  void Observe(const WatchedServer& server, const sServerCFG& settings) override;
  std::optional<Outcome> Look(const WatchedServer&, const sServerCFG&) override { return std::nullopt; }

 private:
  void Ended(uint32_t pid, RestartReason reason, std::optional<uint32_t> exitCode = std::nullopt);

  Figures& figures_;
  Configure configure_;
  // The update's state from its outcomes, for every view.
  void NoteUpdate(const Outcome& o);
  // The server whose end has been counted, until another is held.
  std::optional<uint32_t> counted_;
  EndsTold endsTold_;
  std::function<void()> ending_;
};

}  // namespace zn
