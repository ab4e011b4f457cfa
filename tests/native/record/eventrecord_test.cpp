// The restart record: which entries the guardian's outcomes give, and the
// once-a-minute hold-back of identical entries, against a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "FakeEventSink.h"
#include "record/EventRecord.h"

using namespace zn;
using ::testing::ElementsAre;

namespace {

struct Fixture : ::testing::Test {
  FakeEventSink sink;
  uint64_t now = 1'000'000;  // not zero: a window opened at 0 must not look special
  // Time moves only when a test adds to now. Code 2 alone has words here, so any other code shows
  // how an entry reads when the system gives no text.
  EventRecorder rec{sink, [this] { return now; }, [](uint32_t code) {
                      return code == 2 ? std::string("The system cannot find the file specified.") : std::string();
                    }};
};

EventEntry Entry(uint32_t id, EventType type, std::vector<std::string> strings) { return {id, type, std::move(strings)}; }

using Outcome = TickOutcome;

struct TickCase {
  const char* name;
  // The early rows fill this by position: kind, pid, exit code, uptime in ms, seconds of silence,
  // then for a scheduled restart the minute of the day, the people on and the wait. 23 * 60 + 59
  // reads 23:59, and a count of -1 reads as a question mark.
  TickOutcome outcome;
  std::vector<EventEntry> expected;
};

// Takes the sink, clock and recorder from Fixture. gtest builds a new object for each row, so no
// row is held back for being like an earlier one.
class TickEntries : public Fixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickEntries, OneEntryPerOutcome) {
  rec.Tick(GetParam().outcome);
  EXPECT_EQ(sink.entries, GetParam().expected);
}

// Durations are cut to whole seconds and their hours run past a day: 3,723,000 ms is 1:02:03, 999
// ms is 0:00:00 and 90,061,000 ms is 25:01:01. Sizes go by 1024, so 536,870,912 bytes is 512.0 MB.
// Missing last lines leave a blank, other missing texts a dash. The lambda at the end makes each
// row's name the test's name, so names must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Record, TickEntries,
    ::testing::Values(
        TickCase{"nothing", {Outcome::Nothing, 77, 0, 5000, 0}, {}},
        TickCase{"ended_with_own_code",
                 {Outcome::Relaunching, 77, 1, 3'723'000, 0},
                 {Entry(EventId::ServerRelaunched, EventType::Warning, {"1 (0x00000001)", "1:02:03", " "})}},
        TickCase{"crashed",
                 {Outcome::Relaunching, 77, 0xC0000005, 999, 0},
                 {Entry(EventId::ServerRelaunched, EventType::Warning,
                        {"3221225477 (0xC0000005, access violation / 访问冲突)", "0:00:00", " "})}},
        TickCase{"ran_past_a_day",
                 {Outcome::Relaunching, 77, 0, 90'061'000, 0},
                 {Entry(EventId::ServerRelaunched, EventType::Warning, {"0 (0x00000000)", "25:01:01", " "})}},
        TickCase{"switched_off",
                 {Outcome::SwitchedOff, 4242, 0, 0, 0},
                 {Entry(EventId::ServerSwitchedOff, EventType::Information, {"4242"})}},
        TickCase{"not_answering",
                 {Outcome::NotAnswering, 4242, 0, 0, 60},
                 {Entry(EventId::ServerNotAnswering, EventType::Warning, {"4242", "60", " "})}},
        TickCase{"scheduled_restart_of_an_empty_server",
                 {Outcome::ScheduledRestart, 4242, 0, 0, 0, 5 * 60, 0, 0},
                 {Entry(EventId::ScheduledRestart, EventType::Information, {"4242", "05:00", "0", "0"})}},
        TickCase{"scheduled_restart_after_the_wait",
                 {Outcome::ScheduledRestart, 4242, 0, 0, 0, 23 * 60 + 59, 11, 1440},
                 {Entry(EventId::ScheduledRestart, EventType::Information, {"4242", "23:59", "11", "1440"})}},
        TickCase{"scheduled_restart_of_a_server_never_heard",
                 {Outcome::ScheduledRestart, 4242, 0, 0, 0, 0, -1, 0},
                 {Entry(EventId::ScheduledRestart, EventType::Information, {"4242", "00:00", "?", "0"})}},
        TickCase{"held_up_by_a_box",
                 {.kind = Outcome::HeldUpByDialog, .pid = 4242, .caption = "Fatal error", .text = "地图加载失败"},
                 {Entry(EventId::ServerHeldUpByDialog, EventType::Warning, {"4242", "Fatal error", "地图加载失败", " "})}},
        // An empty insertion string can go missing on its way to the viewer.
        TickCase{"held_up_by_a_box_without_words",
                 {.kind = Outcome::HeldUpByDialog, .pid = 4242},
                 {Entry(EventId::ServerHeldUpByDialog, EventType::Warning, {"4242", "-", "-", " "})}},
        // What the server wrote last goes below the text, after a line break.
        TickCase{"ended_with_its_last_lines",
                 {.kind = Outcome::Relaunching, .exitCode = 1, .uptimeMs = 61'000, .lastLines = {"map de_dust2", "崩溃了"}},
                 {Entry(EventId::ServerRelaunched, EventType::Warning,
                        {"1 (0x00000001)", "0:01:01", "\r\nqconsole.log:\r\nmap de_dust2\r\n崩溃了"})}},
        TickCase{"not_answering_with_its_last_line",
                 {.kind = Outcome::NotAnswering, .pid = 4242, .silenceSeconds = 60, .lastLines = {"L 01/02/2027"}},
                 {Entry(EventId::ServerNotAnswering, EventType::Warning,
                        {"4242", "60", "\r\nqconsole.log:\r\nL 01/02/2027"})}},
        TickCase{"held_up_by_a_box_with_its_last_line",
                 {.kind = Outcome::HeldUpByDialog, .pid = 4242, .caption = "Fatal error", .text = "x",
                  .lastLines = {"Host_Error"}},
                 {Entry(EventId::ServerHeldUpByDialog, EventType::Warning,
                        {"4242", "Fatal error", "x", "\r\nqconsole.log:\r\nHost_Error"})}},
        // Once a spell, as the watch tells it; the figure alone is no entry.
        TickCase{"disk_low",
                 {.kind = Outcome::DiskLow, .file = "C:\\hlds", .freeBytes = 536'870'912, .totalBytes = 21'474'836'480},
                 {Entry(EventId::DiskLow, EventType::Warning, {"C:\\hlds", "512.0 MB", "20.0 GB"})}},
        // A stop while the server is down for an update: what was left in place.
        TickCase{"update_stopped_during_the_install",
                 {.kind = Outcome::UpdateStopped, .error = 2, .oldBuild = 100, .newBuild = 101, .updateFailed = true},
                 {Entry(EventId::UpdateStopped, EventType::Warning,
                        {"100", "101", "the client was ended, the files put back / 更新程序已被结束，文件已放回",
                         "2 (The system cannot find the file specified.)"})}},
        TickCase{"update_stopped_before_the_install",
                 {.kind = Outcome::UpdateStopped, .oldBuild = 100, .newBuild = 101},
                 {Entry(EventId::UpdateStopped, EventType::Warning,
                        {"100", "101", "nothing installed yet / 尚未安装", "-"})}},
        TickCase{"update_branch_refused",
                 {.kind = Outcome::UpdateBranchRefused, .leftOut = {"beta +quit"}},
                 {Entry(EventId::UpdateBranchRefused, EventType::Warning, {"beta +quit"})}},
        TickCase{"setting_refused",
                 {.kind = Outcome::SettingRefused, .leftOut = {"状态端口", "99999", "0", "不在 0 到 65535 之间"}},
                 {Entry(EventId::SettingRefused, EventType::Warning, {"状态端口", "99999", "0", "不在 0 到 65535 之间"})}},
        TickCase{"setting_refused_empty_value",
                 {.kind = Outcome::SettingRefused, .leftOut = {"状态端口", "", "0", "不是整数"}},
                 {Entry(EventId::SettingRefused, EventType::Warning, {"状态端口", "-", "0", "不是整数"})}},
        TickCase{"setting_unknown_key",
                 {.kind = Outcome::SettingUnknownKey, .leftOut = {"服务器日誌"}},
                 {Entry(EventId::SettingUnknownKey, EventType::Warning, {"服务器日誌"})}},
        // A new build silent past its grace is told as a hung server is.
        TickCase{"update_not_answering_with_its_last_line",
                 {.kind = Outcome::UpdateNotAnswering, .pid = 4242, .silenceSeconds = 120, .lastLines = {"map de_dust2"}},
                 {Entry(EventId::ServerNotAnswering, EventType::Warning,
                        {"4242", "120", "\r\nqconsole.log:\r\nmap de_dust2"})}},
        // The update's wait with the people on unknown, a check that cannot
        // tell the builds (each cause in its words), a build kept unjudged and
        // the old build started at a stop.
        TickCase{"update_waiting_people_unknown",
                 {.kind = Outcome::UpdateWaiting, .humans = -1, .oldBuild = 100, .newBuild = 101},
                 {Entry(EventId::UpdateWaiting, EventType::Information, {"101", "人数未知（服务器不回应查询）"})}},
        TickCase{"update_check_program_missing",
                 {.kind = Outcome::UpdateCheckFailed, .error = 2, .program = "C:\\steamcmd\\steamcmd.exe",
                  .checkFault = 1},
                 {Entry(EventId::UpdateCheckFailed, EventType::Warning,
                        {"更新程序 C:\\steamcmd\\steamcmd.exe 不存在（错误 2）"})}},
        TickCase{"update_check_program_not_startable",
                 {.kind = Outcome::UpdateCheckFailed, .error = 5, .program = "C:\\steamcmd", .checkFault = 1},
                 {Entry(EventId::UpdateCheckFailed, EventType::Warning, {"更新程序 C:\\steamcmd 无法启动（错误 5）"})}},
        TickCase{"update_check_exit_code",
                 {.kind = Outcome::UpdateCheckFailed, .exitCode = 8, .checkFault = 3, .text = "ERROR! Failed"},
                 {Entry(EventId::UpdateCheckFailed, EventType::Warning,
                        {"更新程序退出码 8 (0x00000008)：ERROR! Failed"})}},
        TickCase{"update_check_no_manifest",
                 {.kind = Outcome::UpdateCheckFailed, .checkFault = 5},
                 {Entry(EventId::UpdateCheckFailed, EventType::Warning,
                        {"服务器目录中没有 steamapps\\appmanifest_90.acf（服务器不是由更新程序安装的）"})}},
        TickCase{"update_unverified",
                 {.kind = Outcome::UpdateUnverified, .silenceSeconds = 120, .oldBuild = 100, .newBuild = 101},
                 {Entry(EventId::UpdateUnverified, EventType::Warning, {"100", "101", "120"})}},
        TickCase{"started_at_stop",
                 {.kind = Outcome::StartedAtStop, .pid = 77, .commandLine = "\"C:\\hlds\\hlds.exe\" -game cstrike"},
                 {Entry(EventId::StartedAtStop, EventType::Warning, {"77", "\"C:\\hlds\\hlds.exe\" -game cstrike", "-"})}},
        TickCase{"disk_free_is_no_entry",
                 {.kind = Outcome::DiskFree, .file = "C:\\hlds", .freeBytes = 1, .totalBytes = 2}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same box's words are the same cause: held back within the minute; other
// words are another error, written at once.
TEST_F(Fixture, HeldUpEntriesAreHeldBackByTheirWords) {
  // b differs from a in the pid alone, c in the words. So a is written, b is held, c is written at
  // once, and the flush one quiet time later adds a summary with a count of 1. That count is the
  // summary's first string; the box's text is the third string of its entry.
  const Outcome a{.kind = Outcome::HeldUpByDialog, .pid = 1, .caption = "Fatal error", .text = "no map"};
  Outcome b = a;
  b.pid = 2;
  Outcome c = a;
  c.text = "no model";
  rec.Told(a);
  rec.Told(b);
  rec.Told(c);
  now += EventRecorder::kQuietMs;
  rec.Flush();
  EXPECT_EQ(sink.Ids(), (std::vector<uint32_t>{EventId::ServerHeldUpByDialog, EventId::ServerHeldUpByDialog,
                                               EventId::Suppressed}));
  EXPECT_EQ(sink.entries[1].strings[2], "no model");
  EXPECT_EQ(sink.entries[2].strings[0], "1");
}

// These events have methods of their own and do not go through Tick. The two retries come at the
// same instant but differ in error code, 2 and 5, so both are written. Code 5 has no words in this
// fixture and appears as a bare number.
TEST_F(Fixture, LauncherEntriesCarryTheirArguments) {
  rec.ServiceStarted();
  rec.ServerLaunched(1234, "\"C:\\srv\\HLDS.EXE\" -game cstrike");
  rec.LaunchRetried(2, 1, 3);
  rec.LaunchRetried(5, 2, 3);  // another cause: not held back
  rec.GaveUp(4, 5);
  rec.ServerTakenOver(812, {1020, 1404});
  EXPECT_THAT(sink.entries,
              ElementsAre(Entry(EventId::ServiceStarted, EventType::Information, {}),
                          Entry(EventId::ServerLaunched, EventType::Information,
                                {"1234", "\"C:\\srv\\HLDS.EXE\" -game cstrike"}),
                          Entry(EventId::LaunchRetried, EventType::Warning,
                                {"2 (The system cannot find the file specified.)", "1", "3"}),
                          Entry(EventId::LaunchRetried, EventType::Warning, {"5", "2", "3"}),
                          Entry(EventId::GaveUp, EventType::Error, {"4", "5"}),
                          Entry(EventId::ServerTakenOver, EventType::Information, {"812", "1020, 1404"})));
}

// The window runs from the written entry, not from the last held one. Calls at 0, 1 and 2 s leave
// one entry; 57,999 ms more makes 59.999 s and nothing is due; 1 ms more makes 60 s, and the
// summary comes out.
TEST_F(Fixture, IdenticalEntryWithinTheMinuteIsHeldAndSummarisedAfterIt) {
  rec.Tick({Outcome::SwitchedOff, 10});
  now += 1000;
  rec.Tick({Outcome::SwitchedOff, 11});  // another pid, same cause: identical
  now += 1000;
  rec.Tick({Outcome::SwitchedOff, 12});
  EXPECT_EQ(sink.entries.size(), 1u);

  now += 57'999;  // 59.999 s after the written one
  rec.Flush();
  EXPECT_EQ(sink.entries.size(), 1u);
  now += 1;
  rec.Flush();
  ASSERT_EQ(sink.entries.size(), 2u);
  // The strings are the count held, the id passed through ShownEventId and the whole seconds since
  // the written entry. That last figure is measured, not fixed: the tests that release a count
  // early get 0 and 10.
  EXPECT_EQ(sink.entries[1], Entry(EventId::Suppressed, EventType::Information,
                                   {"2", std::to_string(ShownEventId(EventId::ServerSwitchedOff)), "60"}));

  // The minute is over: the next one is written again, and only once.
  rec.Tick({Outcome::SwitchedOff, 13});
  rec.Flush();
  // Nothing was held in this second window, so its end passes without a summary.
  now += 61'000;
  rec.Flush();
  ASSERT_EQ(sink.entries.size(), 3u);
  EXPECT_EQ(sink.entries[2].strings, std::vector<std::string>{"13"});
}

TEST_F(Fixture, SummaryComesBeforeTheEntryThatEndsTheMinute) {
  rec.LaunchRetried(2, 1, 9);
  rec.LaunchRetried(2, 2, 9);
  now += 60'000;
  // An entry that arrives at 60 s finds the old window over and closes it itself, without a Flush:
  // summary first, then the new entry. In the other order the count would seem to include a retry
  // that came after the held ones.
  rec.LaunchRetried(2, 3, 9);  // no tick in between
  ASSERT_EQ(sink.entries.size(), 3u);
  EXPECT_EQ(sink.entries[1].id, EventId::Suppressed);
  EXPECT_EQ(sink.entries[1].strings[0], "1");
  EXPECT_EQ(sink.entries[2].id, EventId::LaunchRetried);
  EXPECT_EQ(sink.entries[2].strings[1], "3");
}

// Entries are identical when their cause is, not their whole text. For a relaunch the cause is the
// exit code, so 1 and 2 are written and the second 1 is held despite its other pid and uptime. For
// a launch it is the command line, so the second x is held although its pid is new. Six calls give
// four entries.
TEST_F(Fixture, DifferentCausesAreNotIdentical) {
  rec.Tick({Outcome::Relaunching, 1, 1, 500});
  rec.Tick({Outcome::Relaunching, 2, 2, 500});
  rec.Tick({Outcome::Relaunching, 3, 1, 9000});  // same exit code, other uptime: identical
  rec.ServerLaunched(1, "\"a\\HLDS.EXE\" x");
  rec.ServerLaunched(2, "\"a\\HLDS.EXE\" y");
  rec.ServerLaunched(3, "\"a\\HLDS.EXE\" x");
  ASSERT_EQ(sink.entries.size(), 4u);
  EXPECT_EQ(sink.entries[0].strings[0], "1 (0x00000001)");
  EXPECT_EQ(sink.entries[1].strings[0], "2 (0x00000002)");
  EXPECT_EQ(sink.entries[2].strings[0], "1");
  EXPECT_EQ(sink.entries[3].strings[0], "2");
}

TEST_F(Fixture, NothingHeldMeansNoSummary) {
  rec.ServiceStarted();
  now += 3'600'000;
  rec.Flush();
  // Even FlushAll, which does not wait for the minute to end, has nothing to say about an entry
  // that was never repeated.
  rec.FlushAll();
  EXPECT_EQ(sink.entries.size(), 1u);
}

// A retry storm of 300 failures in no time, then giving up: the operator sees
// the first retry, how many more there were, and the end, in that order.
TEST_F(Fixture, GivingUpWritesPendingSummariesFirst) {
  // All 300 calls fall on one instant with the same error, so attempt 1 is written and 299 are
  // held; the attempt number is no part of the cause.
  for (int i = 1; i <= 300; ++i) rec.LaunchRetried(2, i, 300);
  now += 5;
  // GaveUp releases the held counts before its own entry although the minute has barely begun. The
  // 5 ms since the first retry read as 0 in whole seconds.
  rec.GaveUp(301, 2);
  ASSERT_EQ(sink.entries.size(), 3u);
  EXPECT_EQ(sink.entries[0].strings[1], "1");
  EXPECT_EQ(sink.entries[1], Entry(EventId::Suppressed, EventType::Information,
                                   {"299", std::to_string(ShownEventId(EventId::LaunchRetried)), "0"}));
  EXPECT_EQ(sink.entries[2].id, EventId::GaveUp);
}

TEST_F(Fixture, FlushAllReleasesAMinuteNotYetOver) {
  rec.Tick({Outcome::NotAnswering, 1, 0, 0, 30});
  now += 10'000;
  rec.Tick({Outcome::NotAnswering, 2, 0, 0, 30});
  rec.FlushAll();
  ASSERT_EQ(sink.entries.size(), 2u);
  // One held, 10 s after the written entry, where a plain Flush would still have kept it back. The
  // id is spelled out as 5 here, so this line also pins the number that NotAnswering is shown
  // under.
  EXPECT_EQ(sink.entries[1].strings, (std::vector<std::string>{"1", "5", "10"}));
}

// A server that dies at once, every second, for ten minutes: per cause at most
// one entry a minute, and nothing lost: written plus held is every event.
TEST_F(Fixture, ServerDyingEverySecondDoesNotFloodTheLog) {
  const int seconds = 600;
  rec.ServiceStarted();
  rec.ServerLaunched(100, "\"C:\\s\\HLDS.EXE\" -game cstrike");
  // Clock readings by event id, summaries left out. collect stamps new entries with the present
  // value of now, so it has to run after each step, before the clock moves on.
  std::map<uint32_t, std::vector<uint64_t>> writtenAt;
  size_t seen = 0;
  auto collect = [&] {
    for (; seen < sink.entries.size(); ++seen)
      if (sink.entries[seen].id != EventId::Suppressed) writtenAt[sink.entries[seen].id].push_back(now);
  };
  collect();
  for (int i = 1; i <= seconds; ++i) {
    now += 1000;
    // Pid 100 + i - 1 is the server started by the launch before: at i = 1 the relaunch tells of
    // 100 and the next launch of 101. Exit code and command line never change, so each of the two
    // kinds has a single cause throughout.
    rec.Tick({Outcome::Relaunching, 100u + i - 1, 1, 30});
    rec.ServerLaunched(100 + i, "\"C:\\s\\HLDS.EXE\" -game cstrike");
    collect();
  }
  // The relaunch window opened at 541 s is still running at 600 s and holds 59 events; without
  // this call the sum below would come up short by them.
  rec.FlushAll();
  collect();

  // At most 11 windows for each of two causes, each with one entry and one summary, make 44; the 2
  // more leave room for the service start. That is 46 entries at most for 1,202 calls.
  EXPECT_LE(sink.entries.size(), 2u + 4u * (seconds / 60 + 1));
  for (uint32_t id : {EventId::ServerRelaunched, EventId::ServerLaunched}) {
    const auto& at = writtenAt[id];
    // Launches are written at 0, 60 and so on up to 600 s, 11 times; relaunches at 1, 61 and so on
    // up to 541 s, 10 times.
    for (size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], EventRecorder::kQuietMs) << id;
    uint64_t held = 0;
    for (const auto& e : sink.entries)
      if (e.id == EventId::Suppressed && e.strings[1] == std::to_string(ShownEventId(id))) held += std::stoull(e.strings[0]);
    // One launch comes before the loop, so launches number 601 and relaunches 600. With 590 held
    // in each case the sums are 11 + 590 and 10 + 590.
    uint64_t calls = id == EventId::ServerLaunched ? seconds + 1 : seconds;
    EXPECT_EQ(at.size() + held, calls) << id;
  }
}

TEST(EventTexts, NumbersAsTheOperatorReadsThem) {
  // Exit codes are shown unsigned, so 0xFFFFFFFF reads 4294967295 and not -1, and the hex form is
  // padded to eight digits: 259 is 0x00000103.
  EXPECT_EQ(ExitCodeText(259), "259 (0x00000103)");
  EXPECT_EQ(ExitCodeText(0xFFFFFFFF), "4294967295 (0xFFFFFFFF)");
  EXPECT_EQ(DurationText(0), "0:00:00");
  // Cut off, not rounded: one more millisecond would make it 0:01:00.
  EXPECT_EQ(DurationText(59'999), "0:00:59");
  EXPECT_EQ(DurationText(3'600'000), "1:00:00");
  EXPECT_EQ(ErrorText(5, ""), "5");
  EXPECT_EQ(ErrorText(5, "Access is denied."), "5 (Access is denied.)");
  EXPECT_EQ(ProcessIdsText({}), "-");  // never empty: an empty insertion string can go missing
  EXPECT_EQ(ProcessIdsText({7}), "7");
  EXPECT_EQ(ProcessIdsText({7, 4294967295u}), "7, 4294967295");
}

}  // namespace
