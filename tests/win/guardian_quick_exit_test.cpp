// A server that exits at once is launched again at every tick: about once a
// second, never faster. Its end is seen at once, but a server that ran for
// less than a second waits for the tick.
#include <gtest/gtest.h>

#include "support/GuardianTest.h"
#include "support/WinTest.h"

namespace {

TEST(GuardianQuickExit, RelaunchedAboutOnceASecond) {
  const gt::GuardianFolder folder("quick");
  const std::string& dir = folder.dir;
  const std::string& exe = folder.exe;
  wt::WriteFile(dir + "EXITCODE.TXT", "1");
  ASSERT_TRUE(gt::InstallGuardian(exe));
  ASSERT_EQ(gt::WaitForLaunches(dir, 1, 10000).size(), 1u);

  // When each launch appears, at 10 ms resolution.
  std::vector<DWORD> seen;
  size_t known = gt::Launches(dir).size();
  seen.push_back(GetTickCount());
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 8000) {
    size_t n = gt::Launches(dir).size();
    for (; known < n; ++known) seen.push_back(GetTickCount());
    Sleep(10);
  }
  const size_t launches = seen.size() - 1;
  DWORD shortest = ~0u, longest = 0;
  for (size_t i = 1; i < seen.size(); ++i) {
    shortest = std::min(shortest, seen[i] - seen[i - 1]);
    longest = std::max(longest, seen[i] - seen[i - 1]);
  }
  printf("%zu relaunches in 8 s, intervals %lu..%lu ms\n", launches, shortest, longest);
  EXPECT_GE(launches, 4u);
  EXPECT_LE(launches, 9u);
  // One launch per tick. A poll delayed on one line and not the next narrows
  // a single interval, so the single shortest gets slack; the mean does not.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_GE((seen.back() - seen.front()) / (seen.size() - 1), 950u);
  EXPECT_GE(shortest, 700u);
  EXPECT_LT(longest, 5000u);
  for (const gt::Launch& l : gt::Launches(dir)) EXPECT_FALSE(gt::Alive(l.pid));
}

}  // namespace
