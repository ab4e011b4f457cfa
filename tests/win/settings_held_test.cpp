// A settings file held open by another program that shares nothing (a
// backup, an antivirus scan, an editor) for a few seconds while its folder
// changes, so the guardian reads it again meanwhile: the guardian goes
// on by what it read last, so a server switched on by hand is not
// terminated, and it says that it could not read the file, once.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "support/EventLogReader.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

TEST(SettingsHeld, ASwitchedOnServerOutlivesALockOnTheFile) {
  // Started switched off, so every default the guardian holds says off.
  wt::GuardedServer g("settings_held", {});
  const std::string ini = g.Dir() + kSettingsFileName;
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(g.Install());
  Sleep(1500);
  ASSERT_TRUE(g.ServerPids().empty());
  gt::SetKey(ini, kKeyStartServer, "1");
  const DWORD server = g.WaitForLaunch(1, 60000);
  ASSERT_NE(server, 0u);
  Sleep(1500);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    {
      // Shares nothing. The trap of this call: it fails with INVALID_HANDLE_VALUE, not null.
      const HANDLE opened = CreateFileA(ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(opened, INVALID_HANDLE_VALUE);
      const KernelHandle held(opened);
      // Meanwhile the folder changes, as a running server's folder does
      // (its logs), so the guardian reads the file again at every tick.
      for (int i = 0; i < 8; ++i) {
        wt::WriteFile(g.Dir() + "server.log", std::string(static_cast<size_t>(i + 1), 'x'));
        Sleep(500);
      }
      EXPECT_TRUE(gt::Alive(server)) << "terminated while the file was held";
    }
    Sleep(2000);
    EXPECT_TRUE(gt::Alive(server));
    EXPECT_EQ(g.ServerPids().size(), 1u);
    // Once, not at every tick it could not read; the second time within the
    // record's minute is held back as any repeat is.
    const auto entries = [] { return wt::LoggedEventCount(EventId::SettingsUnreadable); };
    EXPECT_TRUE(wt::WaitFor([&] { return entries() == 1u; }, 60000)) << entries() << " entries";
  }
  // Read again once free: a switch-off still works.
  gt::SetKey(ini, kKeyStartServer, "0");
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(server); }, 60000));
}

}  // namespace
