// The settings rules against the platform's real profile functions: GBK
// bytes on disk, values as Wine's profile functions give them back.
#include <gtest/gtest.h>

#include "settings/ServerCFG.h"
#include "settings/Profile_win.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// The stored file is checked twice: as raw bytes, which pins the encoding on disk, and by loading
// it again, which pins the values.
TEST(SettingsFile, StoreWritesGbkSectionAndKeys) {
  std::string dir = wt::MakeFolder("settings_store");
  TIniFile ini(WinProfile::Instance(), dir + kSettingsFileName);
  sServerCFG r;
  // The last three switches come back below as retry on, start off and hide on. The count typed as
  // "300" is stored as 255, its upper limit.
  StoreSettings(r, ini, FormEntry("C:\\服务器 目录", "", true, "300", false, true));
  std::string bytes = wt::ReadFile(dir + kSettingsFileName);
  // GBK of 服务器设置 / 服务器路径 / 重试次数
  EXPECT_NE(bytes.find("[\xb7\xfe\xce\xf1\xc6\xf7\xc9\xe8\xd6\xc3]"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("\xb7\xfe\xce\xf1\xc6\xf7\xc2\xb7\xbe\xb6=C:\\\xb7\xfe\xce\xf1\xc6\xf7 \xc4\xbf\xc2\xbc"),
            std::string::npos);
  EXPECT_NE(bytes.find("\xd6\xd8\xca\xd4\xb4\xce\xca\xfd=255"), std::string::npos);
  EXPECT_NE(bytes.find(std::string(kKeyServerParams) + "=\r\n"), std::string::npos);  // empty, not deleted

  // A fresh record, so what is checked below comes from the file and not from the record that was
  // stored.
  sServerCFG back;
  LoadSettings(back, ini, dir);
  EXPECT_EQ(back.ServerPath, "C:\\服务器 目录");
  EXPECT_EQ(back.ServerParams, "");
  EXPECT_TRUE(back.AutoRetry);
  EXPECT_EQ(back.RetryCount, 255);
  EXPECT_FALSE(back.StartServer);
  EXPECT_TRUE(back.HideWindow);
}

// The path and the parameters are left out of this file, so the folder passed to LoadSettings and
// the default parameters stand in for them. "0x10" is read as hexadecimal, giving 16, and both "2"
// and "true" leave their switch on.
TEST(SettingsFile, HandWrittenFileReads) {
  std::string dir = wt::MakeFolder("settings_hand");
  wt::WriteFile(dir + kSettingsFileName, std::string("[") + kSection + "]\r\n" + kKeyRetryCount +
                                              "=0x10\r\n" + kKeyAutoRetry + "=2\r\n" + kKeyStartServer +
                                              "=true\r\n" + kKeyHideWindow + "=0\r\n");
  TIniFile ini(WinProfile::Instance(), dir + kSettingsFileName);
  sServerCFG r;
  LoadSettings(r, ini, dir);
  EXPECT_EQ(r.ServerPath, dir);
  EXPECT_EQ(r.ServerParams, kDefaultServerParams);
  EXPECT_EQ(r.RetryCount, 16);
  EXPECT_TRUE(r.AutoRetry);
  EXPECT_TRUE(r.StartServer);
  EXPECT_FALSE(r.HideWindow);
  EXPECT_FALSE(wt::FileExists(dir + "nothing.ini"));
}

// Loading from a file that does not exist yields the defaults, here a retry count of 3, and must
// leave the folder as it was.
TEST(SettingsFile, MissingFileIsNotCreatedByLoad) {
  std::string dir = wt::MakeFolder("settings_missing");
  TIniFile ini(WinProfile::Instance(), dir + kSettingsFileName);
  sServerCFG r;
  LoadSettings(r, ini, dir);
  EXPECT_EQ(r.RetryCount, 3);
  EXPECT_FALSE(wt::FileExists(dir + kSettingsFileName));
}

// 5000 bytes go in and 2047 come back, what a 2048-byte buffer holds beside its terminating null.
// The value is cut without any error to the caller.
TEST(SettingsFile, ValueLongerThanBufferComesBackCut) {
  std::string dir = wt::MakeFolder("settings_long");
  TIniFile ini(WinProfile::Instance(), dir + kSettingsFileName);
  ini.WriteString(kSection, kKeyServerParams, std::string(5000, 'p'));
  EXPECT_EQ(ini.ReadString(kSection, kKeyServerParams, "").size(), 2047u);
}

}  // namespace
