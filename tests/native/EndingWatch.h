#pragma once
// A watch that asks once, at its next look, for the end it is given.
#include <optional>

#include "guardian/Watch.h"

struct EndingWatch final : zn::IWatch {
  std::optional<zn::Outcome::Kind> ask;
  std::optional<zn::Outcome> Look(const zn::WatchedServer& server, const zn::sServerCFG&) override {
    if (!ask) return std::nullopt;
    zn::Outcome o{.kind = *ask, .pid = server.pid};
    ask.reset();
    return o;
  }
};
