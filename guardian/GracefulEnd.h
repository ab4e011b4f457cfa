#pragma once
#include <cstdint>
#include <optional>

#include "guardian/Outcome.h"
#include "guardian/Watch.h"

namespace zn {

// The ends the guardian chooses for a server that can still answer: it is
// asked to quit first. A hung server or one held up by an error box cannot
// answer, and is terminated at once.
constexpr bool EndAsksFirst(Outcome::Kind kind) {
  return kind == Outcome::SwitchedOff || kind == Outcome::ScheduledRestart || kind == Outcome::UpdateEnding ||
         kind == Outcome::ShutdownEnding;
}

// One end under way: quit was typed at `since`; the server is given until
// `since + wait` to end by itself, and the tick terminates it after that.
// Kept by the tick, which advances it once a tick and never waits on it.
class GracefulEnd {
 public:
  enum class Step { Waiting, EndedByItself, Due };

  void Begin(const Outcome& why, IWatch* watch, uint64_t nowMs, int32_t waitSeconds) {
    end_ = End{why, watch, nowMs, nowMs + static_cast<uint64_t>(waitSeconds) * 1000};
  }
  bool UnderWay() const { return end_.has_value(); }

  // Where the end stands this tick: the server has gone, its time is up, or
  // it still has time.
  Step Advance(bool running, uint64_t nowMs) const {
    if (!end_) return Step::Waiting;
    if (!running) return Step::EndedByItself;
    return nowMs >= end_->deadline ? Step::Due : Step::Waiting;
  }

  // The end is over: the outcome to tell (with how it went) and the watch
  // that asked for it, if one did.
  Outcome Finish(bool graceful, uint64_t nowMs, IWatch*& watch) {
    Outcome told = end_->why;
    told.graceful = graceful;
    told.quitWaitSeconds = static_cast<int32_t>((nowMs - end_->since + 999) / 1000);
    watch = end_->watch;
    end_.reset();
    return told;
  }

 private:
  struct End {
    Outcome why;
    IWatch* watch = nullptr;
    uint64_t since = 0;
    uint64_t deadline = 0;
  };
  std::optional<End> end_;
};

}  // namespace zn
