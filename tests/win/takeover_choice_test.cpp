// What the guardian takes over when it starts: of several servers running
// from its program file the oldest, leaving the others and saying so in the
// restart record; none when it starts switched off, where the running one
// is terminated instead.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "settings/ServerCFG.h"
#include "support/EventLogReader.h"
#include "guardian/ServiceIdentity.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/TakeOverTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

using wt::TakeOverTest;

// The tests of this program share one log: each reads what came after its start.
struct TakeOverChoice : TakeOverTest {
  size_t before = 0;
  void SetUp() override {
    before = wt::ReadLoggedEvents().size();
    TakeOverTest::SetUp();
  }
  // The complete entries with this id since; waits a little for the first.
  std::vector<std::vector<std::string>> Entries(DWORD id) const {
    std::vector<std::vector<std::string>> out;
    wt::WaitFor(
        [&] {
          out.clear();
          const std::vector<wt::LoggedEvent> all = wt::ReadLoggedEvents();
          for (size_t i = before; i < all.size(); ++i)
            if (all[i].id == id && all[i].complete) out.push_back(all[i].strings);
          return !out.empty();
        },
        5000);
    return out;
  }
};

TEST_F(TakeOverChoice, OfSeveralTheOldestIsTakenOverAndTheOthersLeftAlone) {
  byHand.push_back(StartByHand(dir));
  Sleep(100);  // apart in their creation times
  byHand.push_back(StartByHand(dir));
  const DWORD oldest = byHand[0].pid, younger = byHand[1].pid;
  ASSERT_NO_FATAL_FAILURE(Install());
  ExpectNoLaunch({oldest, younger}, 2);
  EXPECT_EQ(Entries(EventId::ServerTakenOver),
            (std::vector<std::vector<std::string>>{{std::to_string(oldest), std::to_string(younger)}}));

  // The oldest is the watched one: a switch-off ends it and only it.
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(oldest); }, 60000)) << "the oldest was not taken over";
  EXPECT_EQ(gt::ExitCodeOf(oldest), 0u);
  Sleep(2000);
  EXPECT_EQ(Running(), std::vector<DWORD>{younger});

  // Switched on, the launch finds the other one still running from the file.
  gt::SetKey(ini, kKeyStartServer, "1");
  Sleep(3000);
  EXPECT_EQ(gt::Launches(dir).size(), 2u);
  ExpectWatched(younger, false);
  ExpectOtherLeftAlone();
}

TEST_F(TakeOverChoice, StartedSwitchedOffTheRunningServerIsTerminatedNotTakenOver) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const DWORD server = FirstServer();
  ASSERT_EQ(wt::Run(std::string("sc stop ") + zn::kServiceName), 0u);
  ASSERT_TRUE(wt::WaitForServiceState(zn::kServiceName, SERVICE_STOPPED, 60000));
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_EQ(wt::Run(std::string("sc start ") + zn::kServiceName), 0u);
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(server); }, 60000)) << "the switch-off ended only the new one";
  EXPECT_EQ(gt::ExitCodeOf(server), 0u);
  EXPECT_EQ(Entries(EventId::ServerSwitchedOff), (std::vector<std::vector<std::string>>{{std::to_string(server)}}));
  Sleep(2000);
  EXPECT_EQ(gt::Launches(dir).size(), 1u);
  EXPECT_TRUE(Running().empty());

  gt::SetKey(ini, kKeyStartServer, "1");
  auto l = gt::WaitForLaunches(dir, 2, 60000);
  ASSERT_EQ(l.size(), 2u) << "not launched once switched on";
  Sleep(1500);
  ExpectWatched(l[1].pid, false);
  ExpectOtherLeftAlone();
}

}  // namespace
