#pragma once
// The event log in memory: every entry the record writes, in order.
#include <cstdint>
#include <vector>

#include "record/EventRecord.h"

struct FakeEventSink final : zn::IEventSink {
  std::vector<zn::EventEntry> entries;
  void Write(const zn::EventEntry& e) override { entries.push_back(e); }
  std::vector<uint32_t> Ids() const {
    std::vector<uint32_t> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
  }
};
