// Two guardians of one host whose settings name one server file, as a hand
// edit of one copy's settings file leaves them: the one that guards it goes
// on alone, and the other guards it only once the first no longer does.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/ServiceTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(GuardianClaim, OneServerThroughEveryKillAndStoppingTheFirstHandsItOver) {
  wt::GuardedServer b("claim_b", {});
  ASSERT_TRUE(b.Install());  // ZNTP
  wt::GuardedServer g("claim_g", {});
  ASSERT_TRUE(g.Install());  // ZNTP2
  ASSERT_TRUE(wt::WaitForServiceState("ZNTP2", SERVICE_RUNNING, 60000));
  const DWORD gServer = g.WaitForLaunch(1, 60000);
  DWORD bServer = b.WaitForLaunch(1, 60000);
  ASSERT_NE(gServer, 0u);
  ASSERT_NE(bServer, 0u);

  // G's file edited to name B's folder and port; G's own server then ends.
  const std::string gIni = g.Dir() + kSettingsFileName;
  gt::SetKey(gIni, kKeyServerPath, b.Dir().substr(0, b.Dir().size() - 1));
  gt::SetKey(gIni, kKeyServerParams, "-game cstrike -port " + std::to_string(b.Port()) + " +map de_dust2");
  Sleep(1500);
  ASSERT_TRUE(gt::Kill(gServer));
  Sleep(2500);
  EXPECT_EQ(g.ServerPids().size(), 1u);
  auto alive = [&] {
    size_t n = 0;
    for (DWORD pid : b.ServerPids()) n += gt::Alive(pid);
    return n;
  };
  EXPECT_EQ(alive(), 1u);
  EXPECT_EQ(b.ServerPids().size(), 1u) << "the second guardian took over or started B's server";

  for (int kill = 1; kill <= 4; ++kill) {
    SCOPED_TRACE(kill);
    const size_t before = b.ServerPids().size();
    ASSERT_TRUE(gt::Kill(bServer));
    bServer = b.WaitForLaunch(before + 1, 10000);
    ASSERT_NE(bServer, 0u);
    Sleep(2500);  // past both guardians' ticks
    EXPECT_EQ(alive(), 1u);
    EXPECT_EQ(b.ServerPids().size(), before + 1) << "started by both guardians";
  }
  EXPECT_EQ(wt::LoggedEventCount(EventId::GuardedElsewhere), 1u) << "said once, not at every end";

  // B stops (its server keeps running): G takes it over, and guards it.
  ASSERT_TRUE(wt::StopService("ZNTP"));
  ASSERT_TRUE(wt::WaitForServiceState("ZNTP", SERVICE_STOPPED, 60000));
  Sleep(2500);
  EXPECT_TRUE(gt::Alive(bServer));
  const size_t before = b.ServerPids().size();
  EXPECT_EQ(alive(), 1u);
  ASSERT_TRUE(gt::Kill(bServer));
  const DWORD byG = b.WaitForLaunch(before + 1, 10000);
  ASSERT_NE(byG, 0u) << "the second guardian does not guard the server once the first is gone";
  Sleep(2000);
  EXPECT_EQ(alive(), 1u);
  EXPECT_EQ(b.ServerPids().size(), before + 1);
}

}  // namespace
