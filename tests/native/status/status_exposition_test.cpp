// The figures in the text exposition format, against a table of states told
// one after another to one record: what each exposition holds, and that no
// counter ever goes down between two of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "Utf8.h"
#include "status/Exposition.h"
#include "status/StatusReport.h"
#include "status/Figures.h"
#include "status/FiguresSink.h"

using namespace zn;

namespace {

struct Clocks {
  uint64_t steady = 1000;
  int64_t wall = 1700000000;
};

// Every sample line, by its name and labels.
std::map<std::string, std::string> Samples(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t sp = line.rfind(' ');
    out[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return out;
}

std::string Series(const std::string& name, const std::string& more = {}) {
  return name + "{instance_name=\"ZNTP2\"" + more + "}";
}

// UTF-8 as written here: narrow literals are GBK in this build.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

ServerInfo Info(std::string name, std::string map, int players, int bots) {
  return {std::move(name), std::move(map), players, 12, bots};
}

struct Step {
  const char* what;
  std::function<void(Figures&, Clocks&)> tell;
  // Samples the exposition must hold after the step (absent: "" means the
  // series must be missing).
  std::map<std::string, std::string> expected;
};

}  // namespace

TEST(Exposition, EscapesLabelValues) {
  EXPECT_EQ(EscapeLabelValue("plain"), "plain");
  EXPECT_EQ(EscapeLabelValue("a\"b"), "a\\\"b");
  EXPECT_EQ(EscapeLabelValue("a\\b"), "a\\\\b");
  EXPECT_EQ(EscapeLabelValue("a\nb"), "a\\nb");
  EXPECT_EQ(EscapeLabelValue("\\\"\n"), "\\\\\\\"\\n");
  // Tabs and other bytes are the format's own business: left alone.
  EXPECT_EQ(EscapeLabelValue("a\tb"), "a\tb");
}

TEST(Exposition, StatesOneAfterAnother) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  const std::vector<Step> steps = {
      {"never launched",
       [](Figures&, Clocks&) {},
       {{Series("zenthrop_guardian_up"), "1"},
        {Series("zenthrop_server_running"), "0"},
        {Series("zenthrop_server_uptime_seconds"), "0.000"},
        {Series("zenthrop_server_starts_total"), "0"},
        {Series("zenthrop_server_restarts_total", ",reason=\"ended\""), "0"},
        {Series("zenthrop_server_restarts_total", ",reason=\"took_over\""), "0"},
        {Series("zenthrop_launch_failures_total"), "0"},
        {Series("zenthrop_server_answering"), "0"},
        {Series("zenthrop_server_players"), ""},
        {Series("zenthrop_server_last_restart_timestamp_seconds"), ""}}},
      {"taken over",
       [](Figures& f, Clocks& c) {
         f.Started(812, true);
         c.steady += 2500;
       },
       {{Series("zenthrop_server_running"), "1"},
        {Series("zenthrop_server_uptime_seconds"), "2.500"},
        {Series("zenthrop_server_starts_total"), "1"},
        {Series("zenthrop_server_restarts_total", ",reason=\"took_over\""), "1"},
        {Series("zenthrop_server_last_restart_timestamp_seconds"), "1700000000"}}},
      {"answering, with a name that needs escaping, in GBK",
       [](Figures& f, Clocks& c) {
         // 匼 is 85 5C in GBK: its second byte is a backslash, which must
         // not be escaped as one.
         f.Heard(Info("\"网吧\"\\匼\n服", "de_dust2", 5, 2));
         c.steady += 100;
       },
       {{Series("zenthrop_server_answering"), "1"},
        {Series("zenthrop_server_players"), "5"},
        {Series("zenthrop_server_bots"), "2"},
        {Series("zenthrop_server_max_players"), "12"},
        {Series("zenthrop_server_info", U8(u8",map=\"de_dust2\",name=\"\\\"网吧\\\"\\\\匼\\n服\"")), "1"}}},
      {"a reply grows stale",
       [](Figures&, Clocks& c) { c.steady += kInfoFreshMs; },
       {{Series("zenthrop_server_answering"), "0"}, {Series("zenthrop_server_players"), ""}}},
      {"ended and relaunched",
       [](Figures& f, Clocks& c) {
         c.wall += 60;
         f.Stopped(RestartReason::Ended);
         f.Started(900, false);
       },
       {{Series("zenthrop_server_running"), "1"},
        {Series("zenthrop_server_uptime_seconds"), "0.000"},
        {Series("zenthrop_server_starts_total"), "2"},
        {Series("zenthrop_server_restarts_total", ",reason=\"ended\""), "1"},
        {Series("zenthrop_server_last_restart_timestamp_seconds"), "1700000060"}}},
      {"hung, then the launch fails once",
       [](Figures& f, Clocks&) {
         f.Stopped(RestartReason::Hung);
         f.LaunchFailed(false);
       },
       {{Series("zenthrop_server_running"), "0"},
        {Series("zenthrop_server_restarts_total", ",reason=\"hung\""), "1"},
        {Series("zenthrop_launch_failures_total"), "1"}}},
      {"switched off, scheduled, then given up",
       [](Figures& f, Clocks&) {
         f.Started(901, false);
         f.Stopped(RestartReason::SwitchedOff);
         f.Started(902, false);
         f.Stopped(RestartReason::Scheduled);
         f.LaunchFailed(true);
       },
       {{Series("zenthrop_server_running"), "0"},
        {Series("zenthrop_server_starts_total"), "4"},
        {Series("zenthrop_server_restarts_total", ",reason=\"switched_off\""), "1"},
        {Series("zenthrop_server_restarts_total", ",reason=\"scheduled\""), "1"},
        {Series("zenthrop_launch_failures_total"), "2"}}},
  };
  std::map<std::string, std::string> before;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.tell(f, c);
    const std::string text = MetricsText("ZNTP2", f.Now(), GbkToUtf8);
    const auto samples = Samples(text);
    for (const auto& [series, value] : step.expected) {
      if (value.empty())
        EXPECT_EQ(samples.count(series), 0u) << series;
      else
        EXPECT_EQ(samples.count(series) ? samples.at(series) : "(missing)", value) << series;
    }
    // Counters only ever rise.
    for (const auto& [series, value] : samples) {
      if (series.find("_total{") != std::string::npos && before.count(series)) {
        EXPECT_GE(std::stoull(value), std::stoull(before[series])) << series;
      }
    }
    before = samples;
    // Every sample line has the shape the format gives it, and every family
    // its help and type.
    std::istringstream in(text);
    std::string line;
    const std::regex sample(R"(^[a-z_]+\{instance_name="ZNTP2"(,[a-z_]+="([^"\\]|\\.)*")*\} [0-9.]+$)");
    while (std::getline(in, line)) {
      if (line[0] != '#') {
        EXPECT_TRUE(std::regex_match(line, sample)) << line;
      }
    }
    EXPECT_EQ(text.back(), '\n');
  }
}

TEST(Exposition, HealthFollowsRunningAndTheHangCheck) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  EXPECT_FALSE(f.Now().Healthy());
  f.Started(5, false);
  EXPECT_TRUE(f.Now().Healthy());
  f.HangCheckOn(true);
  EXPECT_FALSE(f.Now().Healthy()) << "with the hang check on, a server that has not answered is not healthy";
  f.Heard(Info("s", "m", 0, 0));
  EXPECT_TRUE(f.Now().Healthy());
  f.Stopped(RestartReason::Ended);
  f.Heard(Info("s", "m", 0, 0));  // a late reply from the server that ended
  EXPECT_FALSE(f.Now().Healthy());
  EXPECT_FALSE(f.Now().info);
}

// Every outcome the guardian tells, as the figures count it.
TEST(FiguresSink, EachOutcomeItsFigure) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  FiguresSink sink(f, nullptr);
  struct Row {
    Outcome::Kind kind;
    bool running;
    int reason;  // -1: none counted
    uint64_t failures;
  };
  const Row rows[] = {
      {Outcome::Launched, true, -1, 0},
      {Outcome::Relaunching, false, static_cast<int>(RestartReason::Ended), 0},
      {Outcome::LaunchRetried, false, -1, 1},
      {Outcome::Launched, true, -1, 1},
      {Outcome::NotAnswering, false, static_cast<int>(RestartReason::Hung), 1},
      {Outcome::TakenOver, true, static_cast<int>(RestartReason::TookOver), 1},
      {Outcome::SwitchedOff, false, static_cast<int>(RestartReason::SwitchedOff), 1},
      {Outcome::Launched, true, -1, 1},
      {Outcome::ScheduledRestart, false, static_cast<int>(RestartReason::Scheduled), 1},
      {Outcome::Launched, true, -1, 1},
      {Outcome::HeldUpByDialog, false, static_cast<int>(RestartReason::Dialog), 1},
      {Outcome::ServiceStarted, false, -1, 1},
      {Outcome::GaveUp, false, -1, 2},
  };
  std::array<uint64_t, kRestartReasons> counted{};
  for (const Row& row : rows) {
    Outcome o;
    o.kind = row.kind;
    o.pid = 7;
    sink.Told(o);
    if (row.reason >= 0) ++counted[static_cast<size_t>(row.reason)];
    const FiguresSnapshot s = f.Now();
    EXPECT_EQ(s.running, row.running) << row.kind;
    EXPECT_EQ(s.restarts, counted) << row.kind;
    EXPECT_EQ(s.launchFailures, row.failures) << row.kind;
    if (row.reason >= 0) {
      EXPECT_EQ(s.lastReason, static_cast<RestartReason>(row.reason));
    }
  }
  EXPECT_EQ(f.Now().serverStarts, 5u);
  // The tick's own look: a server found not running is not running, whatever was told.
  sink.Told({.kind = Outcome::Launched, .pid = 8});
  WatchedServer gone;
  sink.Observe(gone, sServerCFG{});
  EXPECT_FALSE(f.Now().running);
}

// The free space once measured is a gauge; the lines of an end that carries
// them are kept until the next such end.
TEST(FiguresSink, TheDiskFigureAndTheLastEndsLines) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  FiguresSink sink(f, nullptr);
  EXPECT_EQ(MetricsText("ZNTP", f.Now(), GbkToUtf8).find("zenthrop_disk_free_bytes"), std::string::npos);
  sink.Told({.kind = Outcome::DiskFree, .freeBytes = 5'000'000'000, .totalBytes = 9'000'000'000});
  EXPECT_NE(MetricsText("ZNTP", f.Now(), GbkToUtf8)
                .find("# TYPE zenthrop_disk_free_bytes gauge\nzenthrop_disk_free_bytes{instance_name=\"ZNTP\"} 5000000000\n"),
            std::string::npos)
      << MetricsText("ZNTP", f.Now(), GbkToUtf8);
  sink.Told({.kind = Outcome::Relaunching, .pid = 7, .lastLines = {"a", "b"}});
  sink.Told({.kind = Outcome::SwitchedOff, .pid = 8});
  EXPECT_EQ(f.Now().lastLines, (std::vector<std::string>{"a", "b"}));
  sink.Told({.kind = Outcome::NotAnswering, .pid = 9});
  EXPECT_TRUE(f.Now().lastLines.empty());
}

namespace {

// A watch that asks for one termination, with the outcome given, when told to.
struct AskingWatch final : IWatch {
  std::optional<Outcome> ask;
  std::optional<Outcome> Look(const WatchedServer& server, const sServerCFG&) override {
    std::optional<Outcome> out = ask;
    if (out) out->pid = server.pid;
    ask.reset();
    return out;
  }
};

struct EndCase {
  const char* name;
  RestartReason reason;
  // Ends the running server its way, on the guardian's ticks.
  std::function<void(GuardianOnFakeHost&, FakeProcesses&, AskingWatch&)> end;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

void Asked(GuardianOnFakeHost& g, AskingWatch& w, Outcome::Kind kind) {
  w.ask = Outcome{.kind = kind};
  g.Tick();  // terminated
  g.Tick();  // seen gone, launched again
}

// The real guardian on a fake host, a server launched, the figures as its
// sink and as its last watch.
struct FiguredGuardian {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  Clocks clocks;
  Figures figures{[this] { return clocks.steady; }, [this] { return clocks.wall; }};
  FiguresSink sink{figures, nullptr};
  AskingWatch watch;
  FiguredGuardian() {
    g.Set(kKeyServerPath, "C:\\srv");
    g.AddWatch(watch);
    g.AddWatch(sink);
    g.AddSink(sink);
    g.Execute();
    g.terminated = false;  // serving on
    g.Tick();
  }
};

class FiguresOfOneEnd : public ::testing::TestWithParam<EndCase> {};

// The real guardian's ticks, the figures as its sink and last watch: one
// end of a server, one count under its reason, and the server running again.
TEST_P(FiguresOfOneEnd, CountsOnceUnderItsReason) {
  const EndCase& c = GetParam();
  FiguredGuardian fg;
  FakeProcesses& procs = fg.procs;
  GuardianOnFakeHost& g = fg.g;
  Figures& f = fg.figures;
  AskingWatch& watch = fg.watch;
  ASSERT_EQ(f.Now().serverStarts, 1u);

  c.end(g, procs, watch);
  for (int i = 0; i < 3; ++i) g.Tick();  // nothing more happens
  const FiguresSnapshot s = f.Now();
  std::array<uint64_t, kRestartReasons> expected{};
  expected[static_cast<size_t>(c.reason)] = 1;
  EXPECT_EQ(s.restarts, expected);
  EXPECT_EQ(s.RestartsTotal(), 1u);
  EXPECT_EQ(s.lastReason, c.reason);
  EXPECT_TRUE(s.lastRestartAt);
  EXPECT_EQ(s.serverStarts, 2u);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(procs.launches(), 2u);
  // The status report's reason is the same one.
  const std::string payload = FiguresPayload(s);
  EXPECT_NE(payload.find(std::string("last_reason=") + kRestartReasonNames[static_cast<size_t>(c.reason)] + "\n"),
            std::string::npos)
      << payload;
}

INSTANTIATE_TEST_SUITE_P(
    EachReason, FiguresOfOneEnd,
    ::testing::Values(
        EndCase{"ended", RestartReason::Ended,
                [](GuardianOnFakeHost& g, FakeProcesses& p, AskingWatch&) {
                  p.End(p.procs.size() - 1, 3, 60000);
                  g.Tick();
                }},
        EndCase{"hung", RestartReason::Hung,
                [](GuardianOnFakeHost& g, FakeProcesses&, AskingWatch& w) { Asked(g, w, Outcome::NotAnswering); }},
        EndCase{"scheduled", RestartReason::Scheduled,
                [](GuardianOnFakeHost& g, FakeProcesses&, AskingWatch& w) { Asked(g, w, Outcome::ScheduledRestart); }},
        EndCase{"dialog", RestartReason::Dialog,
                [](GuardianOnFakeHost& g, FakeProcesses&, AskingWatch& w) { Asked(g, w, Outcome::HeldUpByDialog); }},
        EndCase{"switched_off", RestartReason::SwitchedOff,
                [](GuardianOnFakeHost& g, FakeProcesses&, AskingWatch&) {
                  g.Set(kKeyStartServer, "0");
                  g.Tick();  // terminated
                  g.Tick();  // seen gone: nothing launched
                  g.Set(kKeyStartServer, "1");
                  g.Tick();  // switched on: launched, no restart
                }}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

// A server that ends by itself while switched off is one end; switched on
// again, nothing more is counted.
TEST(FiguresOfOneEndAlone, EndedWhileSwitchedOffThenSwitchedOn) {
  FiguredGuardian fg;
  FakeProcesses& procs = fg.procs;
  GuardianOnFakeHost& g = fg.g;
  const Figures& f = fg.figures;
  procs.terminable = false;  // the switch-off's termination is refused
  g.Set(kKeyStartServer, "0");
  g.Tick();
  procs.End(procs.procs.size() - 1, 0);
  g.Tick();
  g.Set(kKeyStartServer, "1");
  g.Tick();
  g.Tick();
  EXPECT_EQ(f.Now().RestartsTotal(), 1u);
  EXPECT_EQ(f.Now().restarts[static_cast<size_t>(RestartReason::Ended)], 1u);
  EXPECT_EQ(f.Now().serverStarts, 2u);
}

}  // namespace

// The update's outcomes: the build a check read, the one installed, the one
// put back, and each end counted under its result; no build known, no series.
TEST(FiguresSink, TheUpdatesBuildAndEnds) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  FiguresSink sink(f, nullptr);
  EXPECT_EQ(Samples(MetricsText("ZNTP2", f.Now(), [](std::string_view s) { return std::string(s); })).count(Series("zenthrop_server_build")), 0u);
  struct Row {
    Outcome::Kind kind;
    uint64_t oldBuild, newBuild;
    uint64_t build;  // the build shown after it
    std::array<uint64_t, kUpdateEnds> ends;
  };
  const Row rows[] = {
      {Outcome::UpdateChecked, 0, 0, 0, {0, 0, 0}},  // the manifest could not be read
      {Outcome::UpdateChecked, 99, 99, 99, {0, 0, 0}},
      {Outcome::UpdateFound, 100, 101, 100, {0, 0, 0}},
      {Outcome::Updated, 100, 101, 101, {1, 0, 0}},
      {Outcome::UpdateFailed, 101, 102, 101, {1, 1, 0}},
      {Outcome::UpdateRolledBack, 101, 102, 101, {1, 1, 1}},
  };
  for (const Row& row : rows) {
    sink.Told({.kind = row.kind, .oldBuild = row.oldBuild, .newBuild = row.newBuild});
    EXPECT_EQ(f.Now().build, row.build) << row.kind;
    EXPECT_EQ(f.Now().updates, row.ends) << row.kind;
  }
  const auto samples = Samples(MetricsText("ZNTP2", f.Now(), [](std::string_view s) { return std::string(s); }));
  EXPECT_EQ(samples.at(Series("zenthrop_server_build")), "101");
  EXPECT_EQ(samples.at(Series("zenthrop_updates_total", ",result=\"updated\"")), "1");
  EXPECT_EQ(samples.at(Series("zenthrop_updates_total", ",result=\"rolled_back\"")), "1");
  // Ended for the update: counted as an update, no scheduled restart.
  sink.Told({.kind = Outcome::Launched, .pid = 9});
  sink.Told({.kind = Outcome::UpdateEnding, .pid = 9});
  EXPECT_EQ(f.Now().restarts[static_cast<size_t>(RestartReason::Updated)], 1u);
  EXPECT_EQ(f.Now().restarts[static_cast<size_t>(RestartReason::Scheduled)], 0u);
}

namespace {

// The update's state from its outcomes, as every view shows it: waiting,
// installing, refused, checks failing, and back to none; the minutes count
// from each change, and the offered build stays known for the figure.
TEST(FiguresSink, TheUpdatesStateInEveryView) {
  Clocks c;
  Figures f([&c] { return c.steady; }, [&c] { return c.wall; });
  FiguresSink sink(f, nullptr);
  auto metrics = [&] { return Samples(MetricsText("ZNTP2", f.Now(), [](std::string_view s) { return std::string(s); })); };
  EXPECT_EQ(metrics().count(Series("zenthrop_update_offered_build")), 0u);
  EXPECT_EQ(metrics().count(Series("zenthrop_update_state", ",state=\"none\"")), 0u);
  struct Row {
    Outcome told;
    int64_t minutesLater;
    UpdateState state;
    const char* text;
  };
  const Row rows[] = {
      {{.kind = Outcome::UpdateChecked, .oldBuild = 100, .newBuild = 100}, 0, UpdateState::None, ""},
      {{.kind = Outcome::UpdateFound, .oldBuild = 100, .newBuild = 101}, 3, UpdateState::Waiting,
       "有新版本 101，等待空服（已 3 分钟）"},
      {{.kind = Outcome::UpdateWaiting, .humans = 4, .oldBuild = 100, .newBuild = 101}, 5, UpdateState::Waiting,
       "有新版本 101，等待空服（已 8 分钟）"},
      {{.kind = Outcome::UpdateEnding, .pid = 9, .oldBuild = 100, .newBuild = 101}, 3, UpdateState::Updating,
       "正在更新 100 → 101（已 3 分钟）"},
      {{.kind = Outcome::UpdateFailed, .attempts = 4, .oldBuild = 100, .newBuild = 101}, 1, UpdateState::Updating,
       "正在更新 100 → 101（已 4 分钟）"},
      {{.kind = Outcome::UpdateRolledBack, .oldBuild = 100, .newBuild = 101}, 10, UpdateState::Refused,
       "版本 101 已被拒绝（删除 ZNTP.UPDATE.REFUSED 可重试）"},
      {{.kind = Outcome::UpdateChecked, .oldBuild = 100, .newBuild = 101, .refusedBuild = 101}, 60,
       UpdateState::Refused, "版本 101 已被拒绝（删除 ZNTP.UPDATE.REFUSED 可重试）"},
      {{.kind = Outcome::UpdateCheckFailed, .exitCode = 8, .checkFault = 3}, 2, UpdateState::CheckFailed,
       "无法检查更新：更新程序退出码 8 (0x00000008)"},
      // Still failing: said until a check works.
      {{.kind = Outcome::UpdateChecked, .oldBuild = 100, .checkFault = 3}, 60, UpdateState::CheckFailed,
       "无法检查更新：更新程序退出码 8 (0x00000008)"},
      {{.kind = Outcome::UpdateChecked, .oldBuild = 100, .newBuild = 100}, 0, UpdateState::None, ""},
  };
  for (const Row& r : rows) {
    sink.Told(r.told);
    c.wall += r.minutesLater * 60;
    const FiguresSnapshot now = f.Now();
    EXPECT_EQ(now.update.state, r.state) << r.text;
    EXPECT_EQ(UpdateStateText(now.update), r.text);
    // The state crosses the channel whole.
    const std::optional<FiguresSnapshot> back = ParseFiguresPayload(FiguresPayload(now));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->update, now.update) << r.text;
    const auto samples = metrics();
    for (size_t s = 0; s < kUpdateStates; ++s)
      EXPECT_EQ(samples.at(Series("zenthrop_update_state", std::string(",state=\"") + kUpdateStateNames[s] + "\"")),
                static_cast<size_t>(r.state) == s ? "1" : "0")
          << r.text << " " << kUpdateStateNames[s];
  }
  EXPECT_EQ(metrics().at(Series("zenthrop_update_offered_build")), "100");
}

}  // namespace
