// A server that stops answering its queries is terminated as a switched-off
// one is (exit code 0) once the silence has lasted the threshold, and the
// next tick launches it again, with a fresh grace period.
#include <gtest/gtest.h>

#include "support/GuardedServer.h"

using namespace zn;

namespace {

TEST(HangRestart, SilentServerIsTerminatedAndRelaunched) {
  // Grace well beyond the threshold, so a relaunched silent server that lives
  // out its grace shows the grace began again at its own launch.
  wt::GuardedServer g("hang_restart",
                      {wt::Key(kKeyHangCheck, "1"), wt::Key(kKeySilenceSeconds, "3"),
                       wt::Key(kKeyGraceSeconds, "8")});
  ASSERT_TRUE(g.Install());
  // Install rewrites the six keys; the four of this feature stay as written.
  std::string ini = wt::ReadFile(g.Dir() + kSettingsFileName);
  EXPECT_NE(ini.find(wt::Key(kKeyHangCheck, "1") + "\r\n" + wt::Key(kKeySilenceSeconds, "3") + "\r\n" +
                     wt::Key(kKeyGraceSeconds, "8") + "\r\n"),
            std::string::npos)
      << ini;
  EXPECT_EQ(ini.find(kKeyQueryPort), std::string::npos);

  DWORD first = g.WaitForLaunch(1, 60000);
  ASSERT_NE(first, 0u);
  wt::Watched one(first);
  // The guardian's queries go through the challenge to the info reply.
  ASSERT_TRUE(wt::WaitFor([&] { return g.Queries(first, "info") >= 2; }, 60000));
  EXPECT_GE(g.Queries(first, "challenge"), 1);

  g.Switch("SILENT.TXT", true);
  DWORD silentFrom = GetTickCount();
  ASSERT_TRUE(one.WaitEnd(20000));
  DWORD lasted = GetTickCount() - silentFrom;
  EXPECT_EQ(one.ExitCode(), 0u);
  EXPECT_GE(lasted, 1500u);  // not before the threshold (3 s after the last reply)

  DWORD second = g.WaitForLaunch(2, 60000);
  ASSERT_NE(second, 0u);
  DWORD secondSeen = GetTickCount();
  wt::Watched two(second);
  ASSERT_TRUE(two.Running());
  // Silent from its start: asked, never answering, and left alone for its grace.
  ASSERT_TRUE(two.WaitEnd(30000));
  EXPECT_GE(GetTickCount() - secondSeen, 5000u);  // without a new grace: dead 4 s after launch
  EXPECT_EQ(two.ExitCode(), 0u);
  EXPECT_GE(g.Queries(second, "none"), 3);

  // Answering again: the third server is left running.
  g.Switch("SILENT.TXT", false);
  DWORD third = g.WaitForLaunch(3, 60000);
  ASSERT_NE(third, 0u);
  wt::Watched three(third);
  ASSERT_TRUE(wt::WaitFor([&] { return g.Queries(third, "info") >= 1; }, 60000));
  Sleep(4000);
  EXPECT_TRUE(three.Running());
  EXPECT_EQ(g.ServerPids().size(), 3u);
}

}  // namespace
