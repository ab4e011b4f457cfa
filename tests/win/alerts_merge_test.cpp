// Ten kills within a minute give the group two messages: the first at once,
// then, once the minute is over, one that tells the latest and counts the
// rest.
#include <gtest/gtest.h>

#include "support/AlertStub.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(AlertsMerge, TenKillsInAMinuteGiveOneMessageThenOneMerged) {
  wt::HttpStub stub;
  const gt::GuardianFolder folder("alerts merge");
  ASSERT_TRUE(wt::InstallAlerted(folder, stub.Url(), "通用"));

  DWORD first = 0;
  for (size_t k = 1; k <= 10; ++k) {
    const std::vector<gt::Launch> l = gt::Launches(folder.dir);
    ASSERT_TRUE(gt::Kill(l.back().pid));
    if (k == 1) first = GetTickCount();
    ASSERT_EQ(gt::WaitForLaunches(folder.dir, l.size() + 1, 5000).size(), l.size() + 1);
    Sleep(1500);  // past the first second, which the quick-exit rule leaves to the tick
  }
  ASSERT_LT(GetTickCount() - first, 55000u);
  EXPECT_EQ(stub.Requests().size(), 1u) << "only the first within the minute";
  const std::vector<wt::HttpStub::Request> r = stub.WaitForRequests(2, 75000);
  ASSERT_EQ(r.size(), 2u);
  printf("first alert %lu ms after the first kill, merged one after %lu ms\n", r[0].at - first, r[1].at - first);
  EXPECT_EQ(wt::BodyField(r[0], "event"), "ended");
  EXPECT_GE(r[1].at - r[0].at, 59000u);
  EXPECT_LT(r[1].at - r[0].at, 63000u);
  EXPECT_EQ(wt::BodyField(r[1], "event"), "ended");
  EXPECT_NE(r[1].body.find("\"merged\":8"), std::string::npos) << r[1].body;
  EXPECT_NE(wt::BodyField(r[1], "text").find("另有 8 次：意外结束 8 次"), std::string::npos);
  Sleep(2000);
  EXPECT_EQ(stub.Requests().size(), 2u);
}

}  // namespace
