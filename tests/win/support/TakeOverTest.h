#pragma once
// The guardian restarted in the ways an operator or the service manager
// restarts it, over a server it had launched: a folder of its own with the
// default settings (so the program path has the default folder's doubled
// separator), and beside it a stand-in of the same file name and parameters
// running from another folder, which must be left alone throughout.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "settings/ServerCFG.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace wt {

class TakeOverTest : public ::testing::Test {
 protected:
  // The folders' ends remove the service and every server started from
  // them, by the guardian or by hand, whatever became of the test.
  void SetUp() override {
    other = StartByHand(otherDir);
    ASSERT_NE(other.pid, 0u);
  }

  // "/Install", as the operator runs it, until the service runs.
  void Install() {
    ASSERT_EQ(wt::Run("\"" + exe + "\" /Install", 30000), 0u) << "install failed";
    ASSERT_TRUE(WaitFor([] { return gt::ServiceState() == SERVICE_RUNNING; }, 60000))
        << "service state " << gt::ServiceState();
  }

  // A stand-in started from folder with the guardian's default parameters,
  // as an operator would start the server by hand.
  Process StartByHand(const std::string& folder) {
    Process p = Start("\"" + folder + "HLDS.EXE\" " + zn::kDefaultServerParams, folder);
    // Its start is logged, so the folder's log names it like the others.
    WaitFor([&] { return gt::Launches(folder).size() > 0 && gt::Launches(folder).back().pid == p.pid; }, 60000);
    return p;
  }

  // The servers from the guardian's folder that run now, in start order.
  std::vector<DWORD> Running() const {
    std::vector<DWORD> pids;
    for (const gt::Launch& l : gt::Launches(dir))
      if (gt::Alive(l.pid)) pids.push_back(l.pid);
    return pids;
  }

  // The one server the guardian launched (the first start in its folder's
  // log), once it runs and the watch has ticked over it.
  DWORD FirstServer() {
    auto l = gt::WaitForLaunches(dir, 1, 60000);
    EXPECT_EQ(l.size(), 1u);
    Sleep(1500);
    return l.empty() ? 0 : l[0].pid;
  }

  // After a start of the guardian: it runs, serves its ticks, and has
  // started no server; those running (in start order) are still all there is.
  void ExpectNoLaunch(const std::vector<DWORD>& running, size_t startsBefore) {
    ASSERT_TRUE(WaitFor([] { return gt::ServiceState() == SERVICE_RUNNING && gt::GuardianPid() != 0; }, 60000));
    Sleep(3000);  // several ticks
    EXPECT_EQ(gt::Launches(dir).size(), startsBefore) << "a second server was started";
    EXPECT_EQ(Running(), running);
  }

  // `server` is the one the guardian watches: ended by a kill (or, with
  // switchOffFirst, by a switch-off), the guardian is back with exactly one
  // within the tick; and that one obeys a switch-off in its turn.
  void ExpectWatched(DWORD server, bool switchOffFirst) {
    ASSERT_EQ(Running(), std::vector<DWORD>{server});
    if (switchOffFirst) {
      gt::SetKey(ini, zn::kKeyStartServer, "0");
      ASSERT_TRUE(WaitFor([&] { return !gt::Alive(server); }, 60000)) << "not terminated by the switch-off";
      EXPECT_EQ(gt::ExitCodeOf(server), 0u);
      gt::SetKey(ini, zn::kKeyStartServer, "1");
    } else {
      ASSERT_TRUE(gt::Kill(server));
    }
    const size_t starts = gt::Launches(dir).size();
    ASSERT_EQ(gt::WaitForLaunches(dir, starts + 1, 60000).size(), starts + 1) << "not started again";
    Sleep(2000);
    const std::vector<DWORD> now = Running();
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(gt::Launches(dir).size(), starts + 1) << "started more than once";

    if (switchOffFirst) {
      ASSERT_TRUE(gt::Kill(now[0]));
      ASSERT_EQ(gt::WaitForLaunches(dir, starts + 2, 60000).size(), starts + 2) << "not started again";
      Sleep(1000);
      ASSERT_EQ(Running().size(), 1u);
    } else {
      gt::SetKey(ini, zn::kKeyStartServer, "0");
      EXPECT_TRUE(WaitFor([&] { return Running().empty(); }, 60000)) << "not terminated by the switch-off";
    }
  }

  // The stand-in of the other folder: never touched, never started again.
  void ExpectOtherLeftAlone() {
    EXPECT_TRUE(gt::Alive(other.pid));
    EXPECT_EQ(gt::Launches(otherDir).size(), 1u);
  }

  const gt::GuardianFolder folder{"takeover"};
  const gt::GuardianFolder otherFolder{"takeover other"};
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  const std::string ini = dir + zn::kSettingsFileName;
  const std::string& otherDir = otherFolder.dir;
  Process other;
  std::vector<Process> byHand;
};

}  // namespace wt
