// ANSI text walked by character, with code page 936's lead bytes injected:
// "誠" is D5 5C (its trail byte is '\'), "誂" is D5 41 (its trail byte is
// 'A'), "服务" is B7 FE CE F1 (nothing ASCII-like inside).
#include <gtest/gtest.h>

#include "framework/AnsiText.h"
#include "framework/Application.h"

using namespace zn;

namespace {

bool Gbk(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool SingleByte(unsigned char) { return false; }

const std::string kCheng = "\xd5\x5c";  // 誠
const std::string kTiao = "\xd5\x41";   // 誂
const std::string kFuwu = "\xb7\xfe\xce\xf1";  // 服务

TEST(AnsiText, CharSizeFollowsTheLeadByteRule) {
  EXPECT_EQ(CharSize(kCheng, 0, Gbk), 2u);
  EXPECT_EQ(CharSize(kCheng, 1, Gbk), 1u);  // asked from the middle: a plain byte
  EXPECT_EQ(CharSize(kCheng, 0, SingleByte), 1u);
  EXPECT_EQ(CharSize("\xd5", 0, Gbk), 1u);  // a lead byte at the end stands alone
  EXPECT_EQ(CharSize("a", 0, Gbk), 1u);
}

TEST(AnsiText, FolderAndNameSplitAtRealSeparatorsOnly) {
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      // A last character ending in 0x5C, in the file name and in the folder.
      {"C:\\cs\\" + kFuwu + kCheng + ".exe", "C:\\cs\\", kFuwu + kCheng + ".exe"},
      {"C:\\" + kCheng + "\\Zenthrop.exe", "C:\\" + kCheng + "\\", "Zenthrop.exe"},
      {"C:\\" + kFuwu + kCheng, "C:\\", kFuwu + kCheng},
      // In the middle of a name, twice in a row, and right after a separator.
      {"C:\\a" + kCheng + "b\\" + kCheng + kCheng + "\\x" + kCheng + "y.exe",
       "C:\\a" + kCheng + "b\\" + kCheng + kCheng + "\\", "x" + kCheng + "y.exe"},
      // Trail bytes in A-Z are no concern here, but must not shift the walk.
      {"C:\\" + kTiao + "\\" + kTiao + kCheng, "C:\\" + kTiao + "\\", kTiao + kCheng},
      // Plain ASCII, a doubled separator, a root, no separator, nothing.
      {"C:\\cs\\Zenthrop.exe", "C:\\cs\\", "Zenthrop.exe"},
      {"C:\\cs\\\\HLDS.EXE", "C:\\cs\\\\", "HLDS.EXE"},
      {"C:\\", "C:\\", ""},
      {"Zenthrop.exe", "", "Zenthrop.exe"},
      {kCheng, "", kCheng},
      {"", "", ""},
      // A lone lead byte at the end cannot swallow what is not there.
      {"C:\\a\\\xd5", "C:\\a\\", "\xd5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderPart(c.path, Gbk), c.folder) << c.path;
    EXPECT_EQ(NamePart(c.path, Gbk), c.name) << c.path;
  }
  // The same bytes in a single-byte code page do hold a separator: the rule
  // decides, not the bytes.
  EXPECT_EQ(FolderPart("C:\\cs\\" + kCheng + ".exe", SingleByte), "C:\\cs\\\xd5\\");
}

TEST(AnsiText, FindsSingleByteCharactersOnly) {
  const std::string s = "a" + kCheng + "." + kCheng + ":b.";
  EXPECT_EQ(FindFirstChar(s, "\\", Gbk), std::string::npos);
  EXPECT_EQ(FindFirstChar(s, ".:", Gbk), 3u);
  EXPECT_EQ(FindLastChar(s, ".:", Gbk), 8u);
  EXPECT_EQ(FindLastChar(s, "\\", SingleByte), 5u);
  EXPECT_EQ(FindFirstChar("", ".", Gbk), std::string::npos);
  EXPECT_EQ(FindLastChar(kFuwu, "\xfe\xce", Gbk), std::string::npos);  // not even a trail byte above 0x7F
}

TEST(AnsiText, LowersSingleByteLettersFromTheGivenCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"ZENTHROP", "Zenthrop"},
      {kTiao + "ZA", kTiao + "za"},  // the first character is double-byte: its trail 'A' stays
      {"Z" + kTiao + "Q", "Z" + kTiao + "q"},
      {kFuwu + "AB" + kTiao, kFuwu + "ab" + kTiao},
      {"a[Z]@", "a[z]@"},  // only A-Z
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(LowerLettersFrom(in, 1, Gbk), want) << in;
  EXPECT_EQ(LowerLettersFrom("ABC", 0, Gbk), "abc");
}

TEST(Application, TitleFromExecutable) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\cs\\Zenthrop.exe", "Zenthrop"},
      {"C:\\cs\\ZENTHROP.EXE", "Zenthrop"},
      {"C:\\a.b\\my.tool.exe", "my"},
      {"C:\\x\\zEN", "zen"},
      {"C:/x/Y.exe", "Y"},
      {"C:Zen.exe", "Zen"},
      {"Zen", "Zen"},
      {"", ""},
      // The last character of the name ends in 0x5C: the whole name, not ".exe".
      {"C:\\cs\\" + kFuwu + kCheng + ".exe", kFuwu + kCheng},
      {"C:\\" + kCheng + "\\" + kCheng + "AB.EXE", kCheng + "ab"},
      // A trail byte in A-Z is never lower-cased, first character or not.
      {"C:\\cs\\" + kTiao + "ZEN.exe", kTiao + "zen"},
      {"C:\\cs\\Z" + kTiao + kTiao + "Q.exe", "Z" + kTiao + kTiao + "q"},
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(ApplicationTitleFrom(path, Gbk), title) << path;
}

}  // namespace
