// The restart times as the settings file gives them, and when each comes,
// against a local clock the test sets: by the minute, across midnight, after
// a late start and through the clock set forward and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "FakeProfile.h"
#include "schedule/RestartSchedule.h"
#include "settings/ServerCFG.h"

using namespace zn;

namespace {

TEST(RestartTimes, EntriesAndWhatIsLeftOut) {
  struct Row {
    const char* text;
    std::vector<int> times;
  };
  const Row rows[] = {
      {"05:00", {300}},
      {"05:00,17:30", {300, 1050}},
      {"17:30,05:00,05:00", {300, 1050}},  // in order, each once
      {"00:00,23:59", {0, 1439}},
      {" 05:00 ,\t17:30\t, 06:15 ", {300, 375, 1050}},  // blanks around entries
      {"", {}},
      {" ", {}},
      {",,", {}},
      {"25:00", {}},
      {"24:00", {}},
      {"23:60", {}},
      {"5:7", {}},
      {"5:07", {}},
      {"05:7", {}},
      {"05:00:00", {}},
      {"0500", {}},
      {"05.00", {}},
      {"ab:cd", {}},
      {"05:0a", {}},
      {"+5:00", {}},
      // The full-width forms a Chinese input method types count as ASCII.
      {"０５:００", {300}},
      {"03:00，21:17", {180, 1277}},
      {"21：17", {1277}},
      {"２１：１７，０３：００", {180, 1277}},
      {"03:00， 21:17 ，05:00", {180, 300, 1277}},
      {"０５：００：００", {}},  // still of the wrong shape
      {"05：7", {}},
      // 0xA3 0xAC (a full-width comma) as the second half of 0xB0 0xA3 and
      // the character after it: no comma there, one entry of the wrong shape.
      {"05:00\xb0\xa3\xac" "17:30", {}},
      {"　05:00", {}},  // the full-width blank is not a blank
      {"05 :00", {}},
      {"05:00;17:30", {}},  // one entry of the wrong shape
      {"25:00,05:00,5:7,05:00:00,xx,17:30", {300, 1050}},  // the valid ones among them still count
      {"05:00,", {300}},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseRestartTimes(row.text), row.times) << "[" << row.text << "]";
}

TEST(RestartTimes, WhatIsLeftOutIsTold) {
  struct Row {
    const char* text;
    std::vector<std::string> leftOut;
  };
  const Row rows[] = {
      {"05:00,17:30", {}},
      {"03:00，21:17", {}},
      {"", {}},
      {"05:00,,17:30,", {}},  // empty entries are none
      {"25:00,05:00, 5:7 ,xx,17:30", {"25:00", "5:7", "xx"}},
      {"０５：００：００", {"05:00:00"}},
      {"05:00;17:30", {"05:00;17:30"}},
      {"定时", {"定时"}},
  };
  for (const Row& row : rows) EXPECT_EQ(ReadRestartTimes(row.text).leftOut, row.leftOut) << "[" << row.text << "]";
}

TEST(RestartTimes, SettingsReadNeverWritten) {
  const std::string file = "C:\\srv\\ZNTP.INI";
  struct Row {
    const char* times;  // nullptr: the key is absent
    const char* wait;
    std::vector<int> expectedTimes;
    int32_t expectedWait;
  };
  const Row rows[] = {
      {nullptr, nullptr, {}, 30},
      {"05:00", nullptr, {300}, 30},
      {"05:00", "0", {300}, 0},
      {"05:00", "1440", {300}, 1440},
      {"05:00", "$10", {300}, 16},
      {"05:00", "1441", {300}, 30},
      {"05:00", "-1", {300}, 30},
      {"05:00", "ten", {300}, 30},
      {"05:00", "", {300}, 30},
      {"", "5", {}, 5},
      {"25:00", "5", {}, 5},
  };
  // A long value keeps its later entries; past the bound it is invalid: off.
  const std::string longTimes = std::string(2990, ' ') + "05:00,17:30";
  const std::string tooLong = std::string(40000 - 11, ' ') + "05:00,17:30";
  for (const Row& row : rows) {
    FakeProfile p;
    TIniFile ini{p, file};
    if (row.times) p.Set(file, kKeyRestartTimes, row.times);
    if (row.wait) p.Set(file, kKeyEmptyWaitMinutes, row.wait);
    const ScheduleSettings s = ReadScheduleSettings(ini);
    SCOPED_TRACE(std::string(row.times ? row.times : "-") + " / " + (row.wait ? row.wait : "-"));
    EXPECT_EQ(ParseRestartTimes(s.RestartTimes), row.expectedTimes);
    EXPECT_EQ(s.WaitMinutes, row.expectedWait);
    EXPECT_TRUE(p.writes.empty());
  }
  for (const auto& [value, times] : {std::pair{longTimes, std::vector<int>{300, 1050}}, {tooLong, {}}}) {
    FakeProfile p;
    TIniFile ini{p, file};
    p.Set(file, kKeyRestartTimes, value);
    EXPECT_EQ(ParseRestartTimes(ReadScheduleSettings(ini).RestartTimes), times) << value.size() << " bytes";
  }
}

TEST(RestartTimes, TimeOfDayText) {
  EXPECT_EQ(TimeOfDayText(0), "00:00");
  EXPECT_EQ(TimeOfDayText(300), "05:00");
  EXPECT_EQ(TimeOfDayText(1439), "23:59");
}

// "2026-06-01 04:59"
LocalTime At(const char* text) {
  LocalTime t;
  EXPECT_EQ(sscanf(text, "%d-%d-%d %d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute), 5) << text;
  return t;
}

// Each row: the times, then what the clock shows at each look and which time
// comes then ("" for none). The schedule looks once a second; a look per
// minute is enough to show the rule, and repeats of a minute are listed where
// they matter.
struct Look {
  const char* clock;
  const char* due;
};
struct Row {
  const char* name;
  const char* times;
  std::vector<Look> looks;
};

const Row kRows[] = {
    {"before, at and after",
     "05:00",
     {{"2026-06-01 04:58", ""},
      {"2026-06-01 04:59", ""},
      {"2026-06-01 04:59", ""},
      {"2026-06-01 05:00", "05:00"},
      {"2026-06-01 05:00", ""},
      {"2026-06-01 05:01", ""},
      {"2026-06-01 12:00", ""},
      {"2026-06-02 04:59", ""},
      {"2026-06-02 05:00", "05:00"},
      {"2026-06-02 05:01", ""}}},
    {"two times a day",
     "05:00,17:30",
     {{"2026-06-01 04:00", ""},
      {"2026-06-01 05:00", "05:00"},
      {"2026-06-01 17:29", ""},
      {"2026-06-01 17:30", "17:30"},
      {"2026-06-01 17:31", ""},
      {"2026-06-02 05:00", "05:00"},
      {"2026-06-02 17:30", "17:30"}}},
    {"across midnight",
     "23:59,00:00,00:01",
     {{"2026-06-01 23:58", ""},
      {"2026-06-01 23:59", "23:59"},
      {"2026-06-02 00:00", "00:00"},
      {"2026-06-02 00:01", "00:01"},
      {"2026-06-02 00:02", ""}}},
    {"across the year's end",
     "00:00",
     {{"2026-12-31 23:59", ""}, {"2027-01-01 00:00", "00:00"}, {"2027-01-01 00:01", ""}}},
    {"across a leap day",
     "00:00",
     {{"2028-02-28 23:59", ""}, {"2028-02-29 00:00", "00:00"}, {"2028-03-01 00:00", "00:00"}}},
    {"started at the time",
     "05:00",
     {{"2026-06-01 05:00", ""}, {"2026-06-01 05:01", ""}, {"2026-06-02 05:00", "05:00"}}},
    {"started after the time",
     "05:00",
     {{"2026-06-01 05:30", ""},
      {"2026-06-01 23:59", ""},
      {"2026-06-02 00:00", ""},
      {"2026-06-02 04:59", ""},
      {"2026-06-02 05:00", "05:00"}}},
    {"a tick late: the time still comes",
     "05:00",
     {{"2026-06-01 04:59", ""}, {"2026-06-01 05:03", "05:00"}, {"2026-06-01 05:04", ""}}},
    {"clock set back an hour after the time",
     "05:00",
     {{"2026-06-01 04:59", ""},
      {"2026-06-01 05:00", "05:00"},
      {"2026-06-01 05:30", ""},
      {"2026-06-01 04:30", ""},  // set back
      {"2026-06-01 04:59", ""},
      {"2026-06-01 05:00", ""},  // the same time again on the same day
      {"2026-06-01 05:30", ""},
      {"2026-06-02 05:00", "05:00"}}},
    {"clock set back an hour before the time",
     "05:00",
     {{"2026-06-01 04:40", ""},
      {"2026-06-01 03:40", ""},  // set back: nothing came
      {"2026-06-01 04:59", ""},
      {"2026-06-01 05:00", "05:00"},
      {"2026-06-01 05:01", ""}}},
    {"clock set forward an hour over the time",
     "05:00",
     {{"2026-06-01 04:30", ""},
      {"2026-06-01 05:30", "05:00"},  // skipped over: comes at once
      {"2026-06-01 05:31", ""},
      {"2026-06-01 06:30", ""},
      {"2026-06-02 05:00", "05:00"}}},
    {"clock set forward onto the time",
     "05:00",
     {{"2026-06-01 04:00", ""}, {"2026-06-01 05:00", "05:00"}, {"2026-06-01 05:01", ""}}},
    {"clock set forward over two times: one restart",
     "05:00,05:30",
     {{"2026-06-01 04:50", ""},
      {"2026-06-01 05:50", "05:30"},
      {"2026-06-01 05:51", ""},
      {"2026-06-01 04:50", ""},  // and back again: neither comes twice that day
      {"2026-06-01 05:00", ""},
      {"2026-06-01 05:30", ""}}},
    {"clock forward over midnight",
     "23:30",
     {{"2026-06-01 23:00", ""}, {"2026-06-02 00:00", "23:30"}, {"2026-06-02 23:30", "23:30"}}},
    {"invalid entries ignored, the valid one kept",
     "25:00, 5:7 ,05:00:00,ab:cd, 06:00 ",
     {{"2026-06-01 04:59", ""},
      {"2026-06-01 05:00", ""},
      {"2026-06-01 05:07", ""},
      {"2026-06-01 06:00", "06:00"},
      {"2026-06-02 01:00", ""}}},
    {"wholly invalid: off",
     "25:00,5:7,05:00:00,xx",
     {{"2026-06-01 00:00", ""},
      {"2026-06-01 05:00", ""},
      {"2026-06-01 05:07", ""},
      {"2026-06-01 23:59", ""},
      {"2026-06-02 01:00", ""}}},
};

TEST(RestartSchedule, Table) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    RestartSchedule schedule;
    const std::vector<int> times = ParseRestartTimes(row.times);
    for (const Look& look : row.looks) {
      std::optional<int> due = schedule.Due(At(look.clock), times);
      EXPECT_EQ(due ? TimeOfDayText(*due) : "", look.due) << look.clock;
    }
  }
}

// Once a second over two whole days: each time comes exactly once a day.
TEST(RestartSchedule, EverySecondForTwoDays) {
  RestartSchedule schedule;
  const std::vector<int> times = ParseRestartTimes("00:00,05:00,17:30,23:59");
  std::vector<std::string> came;
  for (int s = 0; s < 2 * 86400; ++s) {
    const int day = s / 86400, minute = s % 86400 / 60;
    if (auto due = schedule.Due({2026, 6, 1 + day, minute / 60, minute % 60}, times))
      came.push_back(std::to_string(day) + " " + TimeOfDayText(*due));
  }
  // The first look is at 00:00 on day 0: that one is already past.
  EXPECT_EQ(came, (std::vector<std::string>{"0 05:00", "0 17:30", "0 23:59", "1 00:00", "1 05:00", "1 17:30",
                                            "1 23:59"}));
}

// Times that change while the guardian runs: a new time comes at its next
// occurrence, a time taken out never comes.
TEST(RestartSchedule, TimesEditedWhileRunning) {
  RestartSchedule schedule;
  EXPECT_FALSE(schedule.Due(At("2026-06-01 04:58"), {}));
  EXPECT_FALSE(schedule.Due(At("2026-06-01 04:59"), ParseRestartTimes("05:00")));
  EXPECT_EQ(schedule.Due(At("2026-06-01 05:00"), ParseRestartTimes("05:00")), 300);
  EXPECT_FALSE(schedule.Due(At("2026-06-01 05:01"), {}));
  EXPECT_FALSE(schedule.Due(At("2026-06-02 05:00"), {}));
  EXPECT_FALSE(schedule.Due(At("2026-06-02 05:01"), {}));
  EXPECT_FALSE(schedule.Due(At("2026-06-02 05:01"), ParseRestartTimes("05:01")));  // written in its own minute
  EXPECT_EQ(schedule.Due(At("2026-06-02 05:02"), ParseRestartTimes("05:02")), 302);
}

}  // namespace
