// The update client's verdict: refused while others may change the client
// or its folder, told once a spell with the fix, and free again once fixed.
#include <gtest/gtest.h>

#include "FakeFiles.h"
#include "access/UpdateClientGate.h"

using namespace zn;

namespace {

bool Gbk(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

const std::string kClientFolder = "C:\\steamcmd";
const std::string kClient = kClientFolder + "\\steamcmd.exe";
constexpr uint32_t kModify = 0x1301BF;

TEST(UpdateClientGate, RefusedWhileOpenToOthersToldOnceASpell) {
  FakeFiles files;
  files.lists[kClientFolder] = FakeFiles::Hardened();
  files.lists[kClient] = FakeFiles::Hardened();
  UpdateClientGate gate(files, Gbk);
  std::vector<Outcome> told;
  EXPECT_TRUE(gate.MayRun(kClient, told));
  EXPECT_TRUE(told.empty());

  // C:\ lets every user make and change folders: C:\steamcmd inherits it.
  files.lists[kClientFolder] = FakeFiles::With(FakeFiles::Hardened(), Sid::AuthenticatedUsers, kModify);
  EXPECT_FALSE(gate.MayRun(kClient, told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Outcome::UpdateClientOpen);
  EXPECT_EQ(told[0].file, kClientFolder);
  EXPECT_NE(told[0].fix.find("icacls \"C:\\steamcmd\""), std::string::npos) << told[0].fix;
  told.clear();
  EXPECT_FALSE(gate.MayRun(kClient, told));
  EXPECT_TRUE(told.empty()) << "the same spell is told once";

  files.lists[kClientFolder] = FakeFiles::Hardened();
  EXPECT_TRUE(gate.MayRun(kClient, told));
  EXPECT_TRUE(told.empty());
  // A new spell is news again.
  files.lists[kClient] = FakeFiles::With(FakeFiles::Hardened(), Sid::Users, kModify);
  EXPECT_FALSE(gate.MayRun(kClient, told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, kClient);
}

TEST(UpdateClientGate, AClientThatCannotBeReadIsTheChecksBusiness) {
  FakeFiles files;
  UpdateClientGate gate(files, Gbk);
  std::vector<Outcome> told;
  EXPECT_TRUE(gate.MayRun(kClient, told));  // the check then says the client is missing
  EXPECT_TRUE(told.empty());
}

}  // namespace
