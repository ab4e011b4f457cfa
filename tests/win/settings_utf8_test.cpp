// A settings file saved as UTF-8, end to end: the real Zenthrop.exe under
// /Install, in service mode (its tick) and with its window, against the
// platform's own conversions.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/AnsiText.h"
#include "record/EventRecord.h"
#include "settings/IniFile.h"
#include "settings/Profile_win.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsEncoding_win.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/SettingsFile.h"
#include "support/WinTest.h"
#include "support/WindowDriver.h"

using namespace zn;

namespace {

// In C++20 a u8 literal is made of char8_t, which does not convert to const char*, hence the cast.
// The bytes are kept as they are, up to the first null.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
// The UTF-8 byte order mark, which some editors put at the start of a file.
const std::string kMark = "\xEF\xBB\xBF";

// The parameters in UTF-8, and the same in GBK as the server gets them.
const std::string kParamsUtf8 = Utf8(u8"-game cstrike -port 27031 +hostname 中文服务器");
// An ordinary literal takes the compiler's execution character set, so this constant is GBK only
// if the build sets that to GBK. The u8 literal above is UTF-8 under any setting.
const std::string kParamsGbk = "-game cstrike -port 27031 +hostname 中文服务器";

// The section and key names are spelled out as u8 literals because kSection and the kKey constants
// hold GBK bytes, which would make the file a mix of both encodings. There is no mark; a test that
// wants one puts kMark in front.
std::string Utf8File(const std::string& params, const char* start = "1") {
  return Utf8(u8"[服务器设置]\r\n启动参数=") + params + Utf8(u8"\r\n启动服务器=") + start + "\r\n";
}

// Reads the log anew at each call, so it can be polled inside WaitFor. Entries not marked complete
// are left out, and the log's order is kept, so back() is the last one listed.
std::vector<wt::LoggedEvent> EventsWithId(DWORD id) {
  std::vector<wt::LoggedEvent> all = wt::ReadLoggedEvents(), out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out), [&](const auto& e) { return e.id == id && e.complete; });
  return out;
}

// The search moves on by one byte after a hit, so overlapping hits count too: "aa" is found twice
// in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Reads through the same profile functions as the program. The fallback "<absent>" tells a key
// that was not found from one that is there but empty.
std::string ParamsIn(const std::string& ini) {
  TIniFile file(WinProfile::Instance(), ini);
  return file.ReadString(kSection, kKeyServerParams, "<absent>");
}

// What the program takes for granted of the platform: GBK's lead bytes are
// the system's, the section's UTF-8 spelling is its GBK name's, and a
// character GBK lacks is found rather than replaced by a look-alike.
TEST(SettingsUtf8, ThePlatformAgrees) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(GbkLeadByte(static_cast<unsigned char>(b)), AnsiLeadByte(static_cast<unsigned char>(b))) << b;
  AnsiConversion a = WinSettingsFileBytes::Instance().ToAnsi(Utf8(u8"[服务器设置]"));
  EXPECT_EQ(a.kind, AnsiConversion::Converted);
  EXPECT_EQ(a.text, std::string("[") + kSection + "]");
  // U+1F600 lies above U+FFFF and takes two UTF-16 units, so this also checks that the whole code
  // point is reported and not one half of the pair.
  a = WinSettingsFileBytes::Instance().ToAnsi(Utf8(u8"a\U0001F600"));
  EXPECT_EQ(a.kind, AnsiConversion::Lacking);
  EXPECT_EQ(a.lacking, 0x1F600u);
  a = WinSettingsFileBytes::Instance().ToAnsi(Utf8(u8"한"));  // Hangul: no GBK spelling
  EXPECT_EQ(a.kind, AnsiConversion::Lacking);
  // C3 opens a two-byte sequence, but 28 is no continuation byte (80 to BF). Such text must be
  // told apart from valid UTF-8 that GBK cannot spell.
  EXPECT_EQ(WinSettingsFileBytes::Instance().ToAnsi("\xC3\x28").kind, AnsiConversion::NotUtf8);
}

TEST(SettingsUtf8, InstallConvertsItWithOrWithoutAMark) {
  for (bool mark : {true, false}) {
    SCOPED_TRACE(mark ? "with a mark" : "without a mark");
    const size_t recorded = EventsWithId(EventId::SettingsFileConverted).size();
    const gt::GuardianFolder folder(mark ? "utf8_mark" : "utf8_plain");
    const std::string ini = folder.dir + kSettingsFileName;
    const std::string original = (mark ? kMark : "") + Utf8File(kParamsUtf8);
    wt::WriteFile(ini, original);
    ASSERT_TRUE(gt::InstallGuardian(folder.exe));
    const auto l = gt::WaitForLaunches(folder.dir, 1, 10000);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_NE(l[0].cmd.find(kParamsGbk), std::string::npos) << l[0].cmd;

    EXPECT_TRUE(wt::ReadFile(ini + ".utf8") == original);
    const std::string now = wt::ReadFile(ini);
    EXPECT_EQ(Count(now, std::string("[") + kSection + "]"), 1u) << "a second section";
    EXPECT_EQ(now.find(kMark), std::string::npos);
    EXPECT_EQ(ParamsIn(ini), kParamsGbk);

    ASSERT_TRUE(wt::WaitFor([&] { return EventsWithId(EventId::SettingsFileConverted).size() > recorded; }, 60000));
    EXPECT_EQ(EventsWithId(EventId::SettingsFileConverted).back().strings,
              (std::vector<std::string>{ini, ini + ".utf8"}));
    Sleep(1500);  // the guardian's own looks find a GBK file: nothing more
    EXPECT_EQ(EventsWithId(EventId::SettingsFileConverted).size(), recorded + 1);
  }
}

TEST(SettingsUtf8, TheTickConvertsAFileSavedAsUtf8WhileItRuns) {
  const gt::GuardianFolder folder("utf8_tick");
  const std::string ini = folder.dir + kSettingsFileName;
  wt::WriteFile(ini, wt::SettingsFileText({{kKeyServerParams, "-game cstrike -port 27032"}}));
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  auto l = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(l.size(), 1u);

  // Saved again as UTF-8, switched off: read, so the server goes.
  const std::string original = kMark + Utf8File(kParamsUtf8, "0");
  wt::WriteFile(ini, original);
  EXPECT_TRUE(wt::WaitFor([&] { return !gt::Alive(l[0].pid); }, 60000)) << "the switch-off was not read";
  EXPECT_TRUE(wt::ReadFile(ini + ".utf8") == original);
  EXPECT_EQ(ParamsIn(ini), kParamsGbk);
  ASSERT_TRUE(wt::WaitFor([&] { return !EventsWithId(EventId::SettingsFileConverted).empty(); }, 60000));

  // And on again with the new parameters.
  gt::SetKey(ini, kKeyStartServer, "1");
  l = gt::WaitForLaunches(folder.dir, 2, 5000);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_NE(l[1].cmd.find(kParamsGbk), std::string::npos) << l[1].cmd;
}

// A hostname with an emoji, as is common: /Install refuses, as the window's
// Apply does, before anything is written or registered; the reason is
// recorded and printed, the exit code says so.
TEST(SettingsUtf8, ACharacterGbkLacksLeavesItAsItIsAndTheInstallIsRefused) {
  const size_t recorded = EventsWithId(EventId::SettingsFileNotConverted).size();
  const gt::GuardianFolder folder("utf8_lacking");
  const std::string ini = folder.dir + kSettingsFileName;
  const std::string original = Utf8File(Utf8(u8"-game cstrike -port 27033 +hostname \"中文服 \U0001F600\""));
  wt::WriteFile(ini, original);
  const wt::Captured run = wt::RunCaptured("\"" + folder.exe + "\" /Install", true);
  EXPECT_EQ(run.code, 3u) << run.err;
  SettingsFileNote note;
  note.kind = SettingsFileNote::NotConverted;
  note.file = ini;
  note.lacking = 0x1F600;
  EXPECT_NE(run.err.find(NotConvertedMessage(note)), std::string::npos) << run.err;
  EXPECT_EQ(gt::ServiceState(), 0u);  // nothing registered
  EXPECT_TRUE(wt::ReadFile(ini) == original) << wt::ReadFile(ini);
  EXPECT_FALSE(wt::FileExists(ini + ".utf8"));
  EXPECT_TRUE(gt::WaitForLaunches(folder.dir, 1, 1000).empty());
  ASSERT_TRUE(wt::WaitFor([&] { return EventsWithId(EventId::SettingsFileNotConverted).size() > recorded; }, 60000));
  const wt::LoggedEvent e = EventsWithId(EventId::SettingsFileNotConverted).back();
  EXPECT_EQ(e.type, EVENTLOG_WARNING_TYPE);
  EXPECT_EQ(e.strings, (std::vector<std::string>{ini, "U+1F600"}));
}

TEST(SettingsUtf8, TheWindowSaysWhenItCannotConvert) {
  const std::string original = Utf8File(Utf8(u8"-game cstrike -port 27034 +hostname \U0001F600"));
  wt::Window w("utf8_window", original);
  ASSERT_TRUE(w.form);
  HWND box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  SettingsFileNote note;
  note.kind = SettingsFileNote::NotConverted;
  note.file = w.folder + kSettingsFileName;
  note.lacking = 0x1F600;
  EXPECT_EQ(wt::MessageBoxText(box), NotConvertedMessage(note));
  wt::CloseMessageBox(box);
  ASSERT_TRUE(w.WaitFocus(ControlId::StartServer));
  EXPECT_EQ(w.Text(ControlId::CSSParam), kDefaultServerParams);  // nothing of it is read
  // Apply refuses with the same words in its error box and writes nothing:
  // the profile functions would add a GBK section of defaults.
  w.Click(ControlId::bSave);
  box = w.WaitMessageBox();
  ASSERT_TRUE(box);
  EXPECT_EQ(wt::MessageBoxText(box), NotConvertedMessage(note) + "\r\n" + kLeftAsUtf8NotWritten);
  wt::CloseMessageBox(box);
  EXPECT_TRUE(wt::ReadFile(w.folder + kSettingsFileName) == original);
  EXPECT_FALSE(wt::FileExists(w.folder + kSettingsFileName + ".utf8"));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(SettingsUtf8, TheWindowShowsAConvertedFile) {
  wt::Window w("utf8_window_ok", Utf8File(kParamsUtf8));
  ASSERT_TRUE(w.form);
  // Half a second is allowed for a box that must not come: a successful conversion is not
  // announced in the window.
  EXPECT_FALSE(w.WaitMessageBox(500));
  EXPECT_EQ(w.Text(ControlId::CSSParam), kParamsGbk);
  // The file itself is checked as well as the control, since the text could be shown correctly
  // while the file stayed in UTF-8.
  EXPECT_EQ(ParamsIn(w.folder + kSettingsFileName), kParamsGbk);
  EXPECT_TRUE(wt::FileExists(w.folder + kSettingsFileName + ".utf8"));
  EXPECT_EQ(w.Close(), 0u);
}

}  // namespace
