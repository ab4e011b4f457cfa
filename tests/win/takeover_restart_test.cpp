// The guardian started again while the server it launched still runs: by
// Wine's own service clients, after its process was killed, and by a
// reinstall. Each time it takes that server over and starts no second one.
#include <gtest/gtest.h>

#include "guardian/ServiceIdentity.h"
#include "support/GuardianTest.h"
#include "support/ServiceTest.h"
#include "support/TakeOverTest.h"
#include "support/WinTest.h"

namespace {

using wt::TakeOverTest;

TEST_F(TakeOverTest, ScStopThenScStart) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const DWORD server = FirstServer();
  ASSERT_NE(server, 0u);

  EXPECT_EQ(wt::Run(std::string("sc stop ") + zn::kServiceName), 0u);
  ASSERT_TRUE(wt::WaitForServiceState(zn::kServiceName, SERVICE_STOPPED, 60000));
  ASSERT_TRUE(gt::Alive(server)) << "the stop leaves the server running";
  EXPECT_EQ(wt::Run(std::string("sc start ") + zn::kServiceName), 0u);
  ExpectNoLaunch({server}, 1);
  ExpectWatched(server, false);
  ExpectOtherLeftAlone();
}

TEST_F(TakeOverTest, GuardianKilledAndStartedAgain) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const DWORD server = FirstServer();
  const DWORD guardian = gt::GuardianPid();
  ASSERT_NE(guardian, 0u);

  ASSERT_TRUE(gt::Kill(guardian, 1));
  // The manager may start it again by its failure actions before this does;
  // either way it runs again, as a new process.
  wt::WaitFor([] { return gt::ServiceState() == SERVICE_STOPPED; }, 1000);
  wt::Run(std::string("net start ") + zn::kServiceName);
  ASSERT_TRUE(wt::WaitFor(
      [&] {
        const DWORD now = gt::GuardianPid();
        return now != 0 && now != guardian && gt::Alive(now);
      },
      60000));
  ExpectNoLaunch({server}, 1);
  ExpectWatched(server, true);
  ExpectOtherLeftAlone();
}

TEST_F(TakeOverTest, UninstallThenInstallWhileTheServerRuns) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const DWORD server = FirstServer();

  ASSERT_TRUE(gt::UninstallGuardian(exe));
  ASSERT_TRUE(wt::WaitForServiceGone(zn::kServiceName, 60000));
  ASSERT_TRUE(gt::Alive(server));
  ASSERT_NO_FATAL_FAILURE(Install());
  ExpectNoLaunch({server}, 1);
  ExpectWatched(server, false);
  ExpectOtherLeftAlone();
}

}  // namespace
