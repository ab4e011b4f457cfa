// The update client's verdict on the real platform's lists: a client folder
// open to others (Wine keeps of a list what its mode bits hold: Everyone's
// write is kept) refuses the client once, with one outcome; closed again,
// the client may run.
#include <windows.h>

#include <gtest/gtest.h>

#include "access/FileAccess_win.h"
#include "access/UpdateClientGate.h"
#include "framework/AnsiText.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

constexpr char kOpen[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)";
constexpr char kClosed[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

TEST(UpdateClientGate, AClientFolderOpenToOthersRefusesTheClientUntilClosed) {
  const std::string folder = wt::MakeFolder("update client gate");
  const std::string client = folder + "steamcmd.exe";
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "steamcmd.exe").c_str(), client.c_str(), FALSE));
  WinFileAccess access;
  UpdateClientGate gate(access, AnsiLeadByte);
  std::vector<Outcome> told;
  EXPECT_TRUE(gate.MayRun(client, told));
  for (const Outcome& o : told) ADD_FAILURE() << o.file << ": " << o.accounts;
  told.clear();

  ASSERT_TRUE(wt::SetList(folder.substr(0, folder.size() - 1), kOpen));
  EXPECT_FALSE(gate.MayRun(client, told));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, Outcome::UpdateClientOpen);
  EXPECT_NE(told[0].accounts.find("Everyone"), std::string::npos) << told[0].accounts;
  EXPECT_NE(told[0].fix.find("icacls"), std::string::npos) << told[0].fix;
  told.clear();
  EXPECT_FALSE(gate.MayRun(client, told));
  EXPECT_TRUE(told.empty()) << "once a spell";

  ASSERT_TRUE(wt::SetList(folder.substr(0, folder.size() - 1), kClosed));
  EXPECT_TRUE(gate.MayRun(client, told));
  for (const Outcome& o : told) ADD_FAILURE() << o.file << ": " << o.accounts;
}

}  // namespace
