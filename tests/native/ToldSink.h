#pragma once
#include <cstddef>
#include <vector>

#include "guardian/OutcomeSink.h"

// A sink that keeps every outcome it is told, for tests that ask what the
// guardian told and how often.
struct ToldSink final : zn::IOutcomeSink {
  std::vector<zn::Outcome> all;
  void Told(const zn::Outcome& o) override { all.push_back(o); }
  std::vector<zn::Outcome> Of(zn::Outcome::Kind kind) const {
    std::vector<zn::Outcome> out;
    for (const zn::Outcome& o : all)
      if (o.kind == kind) out.push_back(o);
    return out;
  }
  size_t Count(zn::Outcome::Kind kind) const { return Of(kind).size(); }
};
