// A server process left suspended from the guardian's program file (a
// guardian that died inside its launch leaves one whose only thread never
// ran): the next guardian terminates it, says why, and starts a server of
// its own, which answers.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(TakeOverNeverRan, ASuspendedServerIsReplacedAndTheNewOneAnswers) {
  wt::GuardedServer g("never_ran", {});
  const std::string line =
      "\"" + g.Dir() + "HLDS.EXE\" -game cstrike -port " + std::to_string(g.Port()) + " +map de_dust2";
  wt::StartOptions suspended;
  suspended.folder = g.Dir();
  suspended.flags = CREATE_SUSPENDED;
  const wt::Process left = wt::StartProcess(line, suspended);
  ASSERT_TRUE(left.process) << left.failure;
  const KernelHandle& stuck = left.process;
  ASSERT_FALSE(wt::Answers(g.Port(), 500)) << "a suspended server answers nothing";

  ASSERT_TRUE(g.Install());
  const bool ended = WaitForSingleObject(stuck.get(), 10000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(stuck.get(), 1);
  ASSERT_TRUE(ended) << "the suspended server was taken over and would be waited on for ever";
  const DWORD server = g.WaitForLaunch(1, 60000);
  ASSERT_NE(server, 0u) << "no server started in its place";
  EXPECT_NE(server, left.pid);
  EXPECT_TRUE(wt::Answers(g.Port(), 10000));
  wt::Watched watched(server);
  EXPECT_TRUE(watched.Running());

  // Said in the record: which process and why.
  std::vector<std::string> entry;
  wt::WaitFor(
      [&] {
        for (const wt::LoggedEvent& e : wt::ReadLoggedEvents())
          if (e.id == EventId::ServerNeverRan && e.complete) entry = e.strings;
        return !entry.empty();
      },
      5000);
  ASSERT_EQ(entry.size(), 3u);
  EXPECT_EQ(entry[0], std::to_string(left.pid));
  EXPECT_EQ(entry[1], NeverRanText(NeverRanReason::AllThreadsSuspended));

  // The new one is the guardian's own: ended, it comes back.
  ASSERT_TRUE(gt::Kill(server));
  EXPECT_NE(g.WaitForLaunch(2, 60000), 0u);
}

}  // namespace
