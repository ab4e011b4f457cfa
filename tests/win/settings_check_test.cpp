// Values of the settings file the guardian does not take, end to end: the
// real Zenthrop.exe in service mode writes one warning entry per refused
// value and per unknown key, and "Zenthrop /Check" (through the console
// companion, as typed into a shell) prints what the guardian reads.
#include <gtest/gtest.h>

#include "record/EventRecord.h"
#include "settings/SettingsKeys.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::string Ini(std::initializer_list<std::pair<std::string, std::string>> keys) {
  std::string s = std::string("[") + kSection + "]\r\n";
  for (auto& [k, v] : keys) s += k + "=" + v + "\r\n";
  return s;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string Shown(const std::vector<wt::LoggedEvent>& events) {
  std::string out;
  for (const wt::LoggedEvent& e : events) {
    out += std::to_string(ShownEventId(e.id)) + ":";
    for (const std::string& s : e.strings) out += " [" + s + "]";
    out += "\n";
  }
  return out;
}

// The companion beside a settings file of its own, as a copy's folder has it.
struct CheckFolder {
  explicit CheckFolder(const std::string& name) : dir(wt::MakeFolder(name)), com(dir + "Zenthrop.com") {
    CopyFileA((wt::BinFolder() + "Zenthrop.com").c_str(), com.c_str(), FALSE);
    CopyFileA((wt::BinFolder() + "Zenthrop.exe").c_str(), (dir + "Zenthrop.exe").c_str(), FALSE);
  }
  wt::Captured Check() const { return wt::RunCaptured(Quoted(com) + " /Check", true); }
  const std::string dir, com;
};

TEST(SettingsCheck, PrintsEveryKeyAsReadAndEveryRefusal) {
  const CheckFolder folder("check_refused");
  wt::WriteFile(folder.dir + kSettingsFileName,
                Ini({{kKeyStatusPort, "99999"},
                     {kKeyLogKeepDays, "\xa3\xb3\xa3\xb0"},  // ３０, as an input method types it
                     {kKeyUpdateCheckMinutes, "15"},
                     {kKeyAlertSecret, "SECsecret"},
                     {"服务器日誌", "1"}}));
  const wt::Captured run = folder.Check();
  EXPECT_EQ(run.code, 1u) << run.out << run.err;
  for (const std::string& line : {std::string(kKeyLogKeepDays) + "=30\r\n", std::string(kKeyStatusPort) + "=0\r\n",
                                  std::string(kKeyUpdateCheckMinutes) + "=60\r\n",
                                  "不被采用：" + std::string(kKeyStatusPort) + "=99999（不在 0 到 65535 之间），改用 0",
                                  "不被采用：" + std::string(kKeyUpdateCheckMinutes) + "=15", std::string("未知的键：服务器日誌"),
                                  std::string("共 3 处不被采用。")})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("SECsecret"), std::string::npos) << run.out;

  // Mended: nothing refused, 0.
  wt::WriteFile(folder.dir + kSettingsFileName, Ini({{kKeyStatusPort, "9601"}, {kKeyLogKeepDays, "30"}}));
  const wt::Captured clean = folder.Check();
  EXPECT_EQ(clean.code, 0u) << clean.out << clean.err;
  EXPECT_NE(clean.out.find(std::string(kKeyStatusPort) + "=9601\r\n"), std::string::npos) << clean.out;
  EXPECT_NE(clean.out.find("没有不被采用的值。"), std::string::npos) << clean.out;
}

// The guardian writes one entry per refused value and one per unknown key;
// the same file read again tick after tick adds none, another value does.
TEST(SettingsCheck, TheGuardianRecordsEachRefusedValueOnce) {
  const wt::LogSince log;
  const gt::GuardianFolder folder("check_guardian");
  const std::string ini = folder.dir + kSettingsFileName;
  wt::WriteFile(ini, Ini({{kKeyStatusPort, "99999"}, {"服务器日誌", "1"}}));
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  ASSERT_EQ(gt::WaitForLaunches(folder.dir, 1, 10000).size(), 1u);
  ASSERT_TRUE(wt::WaitFor([&] { return log.WithId(EventId::SettingRefused).size() == 1; }, 10000))
      << Shown(log.WithId(EventId::SettingRefused));
  EXPECT_EQ(log.WithId(EventId::SettingRefused)[0].strings,
            (std::vector<std::string>{kKeyStatusPort, "99999", "0", "不在 0 到 65535 之间"}));
  EXPECT_EQ(log.WithId(EventId::SettingRefused)[0].type, EVENTLOG_WARNING_TYPE);
  ASSERT_TRUE(wt::WaitFor([&] { return log.WithId(EventId::SettingUnknownKey).size() == 1; }, 10000));
  EXPECT_EQ(log.WithId(EventId::SettingUnknownKey)[0].strings, std::vector<std::string>{"服务器日誌"});

  // Another value: one more entry, and only one, though every tick reads it.
  gt::SetKey(ini, kKeyStatusPort, "9 601");
  ASSERT_TRUE(wt::WaitFor([&] { return log.WithId(EventId::SettingRefused).size() == 2; }, 10000))
      << Shown(log.WithId(EventId::SettingRefused));
  EXPECT_EQ(log.WithId(EventId::SettingRefused)[1].strings,
            (std::vector<std::string>{kKeyStatusPort, "9 601", "0", "不是整数"}));
  // A later change is the next entry: nothing came between.
  gt::SetKey(ini, kKeyLogSizeMB, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return log.WithId(EventId::SettingRefused).size() == 3; }, 10000))
      << Shown(log.WithId(EventId::SettingRefused));
  EXPECT_EQ(log.WithId(EventId::SettingRefused)[2].strings[0], kKeyLogSizeMB);
  EXPECT_EQ(log.WithId(EventId::SettingUnknownKey).size(), 1u);
}

}  // namespace
