// Every kind of outcome against its row: the record writes the entry the row
// names, with the row's type, or none at all.
#include <gtest/gtest.h>

#include "FakeEventSink.h"
#include "guardian/OutcomeKinds.h"
#include "record/EventRecord.h"

using namespace zn;

namespace {

TEST(OutcomeEntry, EachKindItsRowsEntryOrNone) {
  for (const OutcomeRow& row : kOutcomeRows) {
    FakeEventSink sink;
    EventRecorder rec{sink, [] { return uint64_t{1000}; }};
    Outcome o;
    o.kind = row.kind;
    o.pid = 7;
    o.attempts = 1;
    o.leftOut = {"25:00"};
    o.file = o.copy = o.program = o.commandLine = o.accounts = o.fix = "C:\\srv";
    rec.Told(o);
    if (!row.event) {
      EXPECT_TRUE(sink.entries.empty()) << row.kind;
      continue;
    }
    ASSERT_EQ(sink.entries.size(), 1u) << row.kind;
    EXPECT_EQ(sink.entries[0].id, row.event) << row.kind;
    EXPECT_EQ(sink.entries[0].type, row.type) << row.kind;
    // An empty insertion string is easily lost on its way to the viewer:
    // what the outcome leaves empty is a dash or a blank.
    for (const std::string& s : sink.entries[0].strings) EXPECT_FALSE(s.empty()) << row.kind;
  }
}

}  // namespace
