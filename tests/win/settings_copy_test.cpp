// The settings file's UTF-8 original kept beside it, on the real platform:
// a copy someone made in advance with a list of their own is replaced by a
// new file, not written into, and the copy and the converted file have the
// settings file's protected list. Wine keeps of a list what its mode bits
// hold, which is enough to see Everyone's read kept or gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "access/FileAccess_win.h"
#include "settings/SettingsEncoding.h"
#include "settings/SettingsEncoding_win.h"
#include "settings/SettingsKeys.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

bool EveryoneMay(const std::string& path) {
  const std::optional<AccessList> list = WinFileAccess().Read(path);
  EXPECT_TRUE(list) << path;
  if (!list) return true;
  return std::any_of(list->entries.begin(), list->entries.end(),
                     [](const AccessEntry& e) { return !e.deny && e.sid == Sid::Everyone && e.mask != 0; });
}

constexpr char kEveryoneFull[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)";
// What a folder open to reading hands a file an editor made new.
constexpr char kEveryoneReads[] = "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)";

TEST(SettingsCopy, APlantedCopyIsReplacedAndBothFilesGetTheProtectedList) {
  const std::string dir = wt::MakeFolder("settings copy");
  const std::string file = dir + kSettingsFileName;
  const std::string copy = file + kUtf8CopySuffix;
  const std::string text = Utf8(u8"[服务器设置]\r\n告警密钥=secret\r\n");
  wt::WriteFile(copy, "planted");
  ASSERT_TRUE(wt::SetList(copy, kEveryoneFull));
  ASSERT_TRUE(EveryoneMay(copy)) << "the platform kept the planted list";
  wt::WriteFile(file, text);
  ASSERT_TRUE(wt::SetList(file, kEveryoneReads));
  ASSERT_TRUE(EveryoneMay(file));

  WinSettingsFileBytes bytes;
  SettingsFileCheck check(bytes, file);
  check.Look();
  const std::optional<SettingsFileNote> note = check.TakeNote();
  ASSERT_TRUE(note);
  ASSERT_EQ(note->kind, SettingsFileNote::Converted) << "error " << note->error;
  EXPECT_EQ(wt::ReadFile(copy), text);
  EXPECT_FALSE(EveryoneMay(copy)) << "the copy is a new file with the settings file's list";
  EXPECT_FALSE(EveryoneMay(file)) << "the converted file has its list again";
}

}  // namespace
