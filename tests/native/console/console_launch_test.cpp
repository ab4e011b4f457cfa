// The launch with the console: the key absent, 0 and 1, with and without
// -console in the parameters, through the real launcher on a fake host. Off,
// the call is the launcher's own to the byte; on, the switches follow the
// parameters and the three objects are the only ones handed on.
#include <gtest/gtest.h>

#include "FakeConsoleServer.h"
#include "FakeGuardianHost.h"
#include "FakeProcesses.h"
#include "console/ConsoleLaunch.h"
#include "guardian/Guardian.h"

using namespace zn;

namespace {

struct Made {
  int made = 0, linked = 0, dropped = 0;
};

// Objects with fixed handle values, counted: made, linked to a server, or
// dropped with a failed attempt.
struct FakeHandles : IConsoleHandles {
  Made* counts;
  FakeConsoleServer* server;
  bool linked = false;
  FakeHandles(Made& c, FakeConsoleServer& s) : counts(&c), server(&s) { ++counts->made; }
  ~FakeHandles() override {
    if (!linked) ++counts->dropped;
  }
  ConsoleHandleValues Values() const override { return {420, 424, 428}; }
  std::vector<void*> Handles() const override {
    return {reinterpret_cast<void*>(420), reinterpret_cast<void*>(424), reinterpret_cast<void*>(428)};
  }
  std::unique_ptr<IConsoleLink> Link(void*) override {
    linked = true;
    ++counts->linked;
    struct L : IConsoleLink {
      FakeConsoleServer* s;
      uint8_t* Memory() override { return s->Memory(); }
      size_t Size() const override { return s->Size(); }
      void Ask() override { s->Ask(); }
      ConsoleWait Await(uint32_t ms) override { return s->Await(ms); }
    };
    auto l = std::make_unique<L>();
    l->s = server;
    return l;
  }
};

struct Launcher {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeConsoleServer server;
  Made counts;
  int openings = 0;
  ConsoleRelay relay;
  ConsoleLaunch console{relay, [this] { return std::make_unique<FakeHandles>(counts, server); },
                        [this] { ++openings; }};

  Launcher(const char* key, const std::string& params, bool withConsole = true) {
    g.Set(kKeyServerPath, "C:\\srv");
    g.Set(kKeyServerParams, params);
    if (key) g.Set(kKeyConsole, key);
    if (withConsole) {
      g.AddLaunchExtra(console);
      g.AddSink(console);
      g.AddWatch(console);
    }
  }
  const TCreateProcessCall& Launch() {
    g.ReadSettings();
    g.LaunchServer();
    EXPECT_FALSE(procs.calls.empty());
    return procs.calls.back();
  }
};

void ExpectSameCall(const TCreateProcessCall& a, const TCreateProcessCall& b) {
  EXPECT_EQ(a.applicationName, b.applicationName);
  EXPECT_EQ(a.commandLine, b.commandLine);
  EXPECT_EQ(a.processAttributes.hasDescriptor, b.processAttributes.hasDescriptor);
  EXPECT_EQ(a.processAttributes.bInheritHandle, b.processAttributes.bInheritHandle);
  EXPECT_EQ(a.threadAttributes.hasDescriptor, b.threadAttributes.hasDescriptor);
  EXPECT_EQ(a.threadAttributes.bInheritHandle, b.threadAttributes.bInheritHandle);
  EXPECT_EQ(a.inheritHandles, b.inheritHandles);
  EXPECT_EQ(a.creationFlags, b.creationFlags);
  EXPECT_EQ(a.currentDirectory, b.currentDirectory);
  EXPECT_EQ(a.startupInfo.dwFlags, b.startupInfo.dwFlags);
  EXPECT_EQ(a.startupInfo.wShowWindow, b.startupInfo.wShowWindow);
  EXPECT_EQ(a.inheritOnly, b.inheritOnly);
}

TEST(ConsoleLaunch, TheCommandLineByKeyAndParameters) {
  const char* const withIt = " -HFILE 420 -HPARENT 424 -HCHILD 428";
  struct Row {
    const char* key;  // null: no such line in the file
    std::string params;
    bool on;
    std::string tail;  // what follows the parameters when on
  };
  const Row rows[] = {
      {nullptr, "-game cstrike -port 27016", false, ""},
      {"0", "-game cstrike -port 27016", false, ""},
      {"abc", "-game cstrike", false, ""},  // not a number: the default, off
      {"0", "-console -game cstrike", false, ""},
      {"1", "-game cstrike -port 27016", true, std::string(" -console") + withIt},
      {"0x1", "-game cstrike", true, std::string(" -console") + withIt},
      {"1", "-console -game cstrike", true, withIt},
      {"1", "-game cstrike -CONSOLE", true, withIt},         // any letter case
      {"1", "-game \"-console\" +map x", true, withIt},      // split as the server splits it
      {"1", "-consoles -game cstrike", true, std::string(" -console") + withIt},  // another word
      {"1", "", true, std::string(" -console") + withIt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key ? row.key : "(absent)") + " / " + row.params);
    Launcher plain(row.key, row.params, false);
    const TCreateProcessCall today = plain.Launch();
    Launcher l(row.key, row.params);
    const TCreateProcessCall& c = l.Launch();
    if (!row.on) {
      ExpectSameCall(c, today);  // byte for byte the launch without the feature
      EXPECT_EQ(l.counts.made, 0);
      EXPECT_EQ(l.openings, 0);
      EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonConsoleOff));
      continue;
    }
    EXPECT_EQ(c.commandLine, today.commandLine + row.tail);
    EXPECT_EQ(c.commandLine, "\"C:\\srv\\HLDS.EXE\" " + row.params + row.tail);
    EXPECT_EQ(c.inheritOnly, (std::vector<void*>{reinterpret_cast<void*>(420), reinterpret_cast<void*>(424),
                                                 reinterpret_cast<void*>(428)}));
    // Everything else as the launcher built it; which handles go along is
    // the list's alone.
    TCreateProcessCall rest = c;
    rest.commandLine = today.commandLine;
    rest.inheritOnly.clear();
    ExpectSameCall(rest, today);
    EXPECT_EQ(l.counts.made, 1);
    EXPECT_EQ(l.counts.linked, 1);
    EXPECT_EQ(l.openings, 1);
    EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonStarting));
  }
}

// A failed attempt drops its objects; the retry gets new ones, and the
// server created is the one linked.
TEST(ConsoleLaunch, EachAttemptHasItsOwnObjects) {
  Launcher l("1", "-game cstrike");
  l.g.Set(kKeyAutoRetry, "1");
  l.g.Set(kKeyRetryCount, "3");
  int attempts = 0;
  l.procs.launchable = [&](const TCreateProcessCall&) { return ++attempts == 3; };
  l.Launch();
  ASSERT_EQ(l.procs.calls.size(), 3u);
  for (const TCreateProcessCall& c : l.procs.calls) EXPECT_EQ(c.inheritOnly.size(), 3u);
  EXPECT_EQ(l.counts.made, 3);
  EXPECT_EQ(l.counts.dropped, 2);
  EXPECT_EQ(l.counts.linked, 1);
  EXPECT_EQ(l.openings, 1);
}

// The key read at every launch: switched off, the next launch is today's
// again; the channel once opened stays.
TEST(ConsoleLaunch, TheKeyCountsAtEachLaunch) {
  Launcher l("1", "-game cstrike");
  EXPECT_EQ(l.Launch().inheritOnly.size(), 3u);
  l.procs.procs.back().running = false;  // it ended: the next launch is a launch, not a take-over
  l.g.Set(kKeyConsole, "0");
  const TCreateProcessCall& off = l.Launch();
  EXPECT_TRUE(off.inheritOnly.empty());
  EXPECT_EQ(off.commandLine, "\"C:\\srv\\HLDS.EXE\" -game cstrike");
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonConsoleOff));
  EXPECT_EQ(l.openings, 1);
}

// The key turned on while a server launched without it runs: the tick's
// look tells the relay, whose viewers hear that the console is on and comes
// with the next start, not that the key is to be added.
TEST(ConsoleLaunch, TheKeyTurnedOnUnderAServerLaunchedWithoutIt) {
  Launcher l("0", "-game cstrike");
  l.Launch();
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonConsoleOff));
  sServerCFG on;
  on.Console = true;
  l.console.Observe({.running = true, .switchedOn = true}, on);
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonConsoleNextStart));
  EXPECT_EQ(l.openings, 1);
  l.console.Observe({.running = true, .switchedOn = true}, sServerCFG{});
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonConsoleOff));
}

// The watch's look at the settings opens the channel when the key is on,
// before any launch: a server taken over has a channel that says why it
// has no console.
TEST(ConsoleLaunch, ATakenOverServerHasNoConsole) {
  Launcher l("1", "-game cstrike");
  l.procs.RunFrom("C:\\srv\\HLDS.EXE", 1, "-game cstrike");  // the server this guardian would launch
  l.g.Execute();
  EXPECT_TRUE(l.procs.calls.empty());  // taken over, not launched
  EXPECT_EQ(l.openings, 1);
  EXPECT_EQ(l.counts.made, 0);
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonTakenOver));
}

TEST(ConsoleLaunch, TheServerEndingIsToldAtOnce) {
  Launcher l("1", "-game cstrike");
  l.Launch();
  EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonStarting));
  for (Outcome::Kind k : {Outcome::Relaunching, Outcome::SwitchedOff, Outcome::NotAnswering,
                          Outcome::ScheduledRestart, Outcome::GaveUp}) {
    l.console.Told({.kind = k});
    EXPECT_EQ(l.relay.Screen(), ChannelAnswer::Error(kReasonNoServer)) << k;
  }
}

}  // namespace
