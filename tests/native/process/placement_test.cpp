// The cores list and the priority words, and the placement they make on a
// host with a given set of cores.
#include <gtest/gtest.h>

#include "process/Placement.h"

using namespace zn;

namespace {

TEST(CoreList, EntriesAsTheyAreRead) {
  struct Row {
    const char* text;
    uint64_t mask;
    std::vector<std::string> leftOut;
  };
  const Row rows[] = {
      {"", 0, {}},
      {"2", 0x4, {}},
      {"0,1", 0x3, {}},
      {"4-7", 0xF0, {}},
      {" 0 - 1 , 6 ", 0x43, {}},        // blanks around entries and around the dash
      {"1,,3,", 0xA, {}},                // empty entries name nothing and are no fault
      {"3,3,2-3", 0xC, {}},              // overlaps count once
      {"63", uint64_t{1} << 63, {}},     // the last core one mask holds
      {"0-63", ~uint64_t{0}, {}},
      {"64", 0, {"64"}},                 // past the mask
      {"60-70", 0, {"60-70"}},
      {"7-4", 0, {"7-4"}},               // a range backwards
      {"x,2", 0x4, {"x"}},               // junk beside a core: the core counts
      {"1-", 0, {"1-"}},
      {"-1", 0, {"-1"}},
      {"1-2-3", 0, {"1-2-3"}},
      {"001", 0, {"001"}},               // three digits are no core number here
      {"1.5", 0, {"1.5"}},
      {"全部", 0, {"全部"}},
      {"０，２－３", 0xD, {}},            // the full-width forms an input method types
      {"0;1", 0, {"0;1"}},
  };
  for (const Row& r : rows) {
    const CoreList read = ReadCoreList(r.text);
    EXPECT_EQ(read.mask, r.mask) << r.text;
    EXPECT_EQ(read.leftOut, r.leftOut) << r.text;
  }
}

TEST(CoreList, MaskAsText) {
  EXPECT_EQ(CoresText(0), "-");
  EXPECT_EQ(CoresText(0x4), "2");
  EXPECT_EQ(CoresText(0x3), "0-1");
  EXPECT_EQ(CoresText(0x4F), "0-3, 6");
  EXPECT_EQ(CoresText(~uint64_t{0}), "0-63");
  EXPECT_EQ(CoresText(uint64_t{1} << 63 | 1), "0, 63");
}

TEST(PriorityWords, FiveWordsAndNothingElse) {
  struct Row {
    const char* word;
    std::optional<uint32_t> priorityClass;
  };
  const Row rows[] = {
      {"低", kIdlePriority},           {"低于正常", kBelowNormalPriority}, {"正常", kNormalPriority},
      {"高于正常", kAboveNormalPriority}, {"高", kHighPriority},          {" 高 ", kHighPriority},
      {"", std::nullopt},              {"实时", std::nullopt},            {"高高", std::nullopt},
      {"high", std::nullopt},          {"0x80", std::nullopt},           {"128", std::nullopt},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(PriorityClassOf(r.word), r.priorityClass) << r.word;
    if (r.priorityClass) {
      EXPECT_EQ(PriorityClassOf(PriorityWord(*r.priorityClass)), r.priorityClass);
    }
  }
  EXPECT_STREQ(PriorityWord(0x100), "");  // real-time has no word
}

TEST(Placement, OnlyCoresTheHostHasCount) {
  struct Row {
    const char* cores;
    const char* priority;
    uint64_t system;
    std::optional<uint64_t> affinity;
    std::optional<uint32_t> priorityClass;
  };
  const Row rows[] = {
      {"", "", 0xF, {}, {}},  // no keys: nothing set, the creation as ever
      {"2", "", 0xF, 0x4, {}},
      {"2-5", "", 0xF, 0xC, {}},  // the cores that exist of the range
      {"4-7", "", 0xF, {}, {}},   // none exists: no affinity at all
      {"x", "高", 0xF, {}, kHighPriority},
      {"0,1", "正常", 0xFF, 0x3, kNormalPriority},
      {"", "实时", 0xF, {}, {}},
  };
  for (const Row& r : rows) {
    const TPlacement p = PlacementOf(r.cores, r.priority, r.system);
    EXPECT_EQ(p, (TPlacement{r.affinity, r.priorityClass})) << r.cores << " / " << r.priority;
    EXPECT_EQ(p.Any(), r.affinity || r.priorityClass);
  }
}

}  // namespace
