/*
 * Checks the rules that decide whether a path lies under a root folder and whether what it names
 * is a plain folder or file. InsideFolder and PartsBelow work on the path's text, PlainName on a
 * single name, and JudgeFolder and JudgeFile on attribute bits. The tests pass in strings and bits
 * and create no files.
 */
#include "framework/HeldPath.h"

#include <gtest/gtest.h>

namespace zn {
namespace {

struct InsideCase {
  const wchar_t* root;
  const wchar_t* path;
  bool inside;
};

TEST(HeldPath, InsideFolderComparesWholeComponentsWithoutCaseOrPrefix) {
  // \\?\UNC\HOST\SHARE and \\HOST\SHARE are the same place, but \\?\C:\HOST\SHARE is a folder on a
  // drive. An empty root contains nothing, and a path with .. is refused although its text begins
  // with the root.
  const InsideCase cases[] = {
      {L"\\\\?\\C:\\SRV", L"\\\\?\\C:\\SRV", true},
      {L"\\\\?\\C:\\SRV", L"\\\\?\\C:\\SRV\\CSTRIKE\\LOGS", true},
      {L"C:\\srv", L"\\\\?\\C:\\SRV\\cstrike", true},  // prefix on one side only
      {L"\\\\?\\C:\\SRV\\", L"\\\\?\\C:\\SRV\\LOGS", true},  // trailing separator
      {L"C:/srv", L"c:\\SRV\\logs", true},
      {L"\\\\?\\C:\\SRV", L"\\\\?\\C:\\SRV2\\LOGS", false},  // a sibling sharing the start
      {L"\\\\?\\C:\\SRV", L"\\\\?\\C:\\", false},
      {L"\\\\?\\C:\\SRV", L"\\\\?\\D:\\SRV\\LOGS", false},
      {L"\\\\?\\C:\\SRV", L"\\\\?\\C:\\SRV\\..\\WINDOWS", false},
      {L"\\\\?\\C:\\SRV", L"", false},
      {L"", L"\\\\?\\C:\\SRV", false},
      {L"\\\\?\\UNC\\HOST\\SHARE\\SRV", L"\\\\HOST\\SHARE\\SRV\\LOGS", true},
      {L"\\\\?\\UNC\\HOST\\SHARE\\SRV", L"\\\\?\\C:\\HOST\\SHARE\\SRV", false},
      {L"\\??\\C:\\SRV", L"\\\\?\\C:\\SRV\\X", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsideFolder(c.root, c.path), c.inside) << "root " << c.root << " path " << c.path;
}

TEST(HeldPath, PartsBelowGivesPlainComponentsOnly) {
  using Parts = std::vector<std::wstring>;
  // The root itself gives an empty list, which is a success; a refused path gives no value at all.
  EXPECT_EQ(PartsBelow(L"C:\\srv", L"C:\\srv"), Parts{});
  // Doubled and trailing separators give no empty part.
  EXPECT_EQ(PartsBelow(L"C:\\srv", L"C:\\SRV\\cstrike\\\\logs\\"), (Parts{L"cstrike", L"logs"}));
  EXPECT_EQ(PartsBelow(L"C:\\srv\\", L"C:/srv/cstrike/addons"), (Parts{L"cstrike", L"addons"}));
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"C:\\srv2\\logs"));
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"C:\\srv\\..\\Windows"));
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"C:\\srv\\.\\logs"));
  // On NTFS a colon after a file name opens an alternate stream, so it cannot be part of a plain
  // component.
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"C:\\srv\\logs:stream"));
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"C:\\srv\\lo*"));
  EXPECT_FALSE(PartsBelow(L"C:\\srv", L"D:\\srv\\logs"));
}

TEST(HeldPath, PlainNameRefusesWhatIsNotOneComponent) {
  for (const wchar_t* bad : {L"", L".", L"..", L"a\\b", L"a/b", L"a:b", L"*.log", L"L?.log"})
    EXPECT_FALSE(PlainName(bad)) << bad;
  // Only the exact names . and .. are special; three dots or a leading dot make an ordinary name.
  for (const wchar_t* good : {L"L0101000.log", L"...", L".hidden", L"日志"}) EXPECT_TRUE(PlainName(good)) << good;
}

TEST(HeldPath, ALinkIsRefusedFirstWhateverItIs) {
  struct Case {
    uint32_t attributes;
    bool inside;
    Refusal folder;
    Refusal file;
  };
  // The order is link, then kind, then place: a junction outside the root is Link and not Outside,
  // and a file outside it, asked for as a folder, is NotPlain. The inside column concerns the
  // folder verdict alone, since JudgeFile is not given it.
  const Case cases[] = {
      {kAttributeFolder, true, Refusal::None, Refusal::NotPlain},
      {kAttributeFolder, false, Refusal::Outside, Refusal::NotPlain},
      {kAttributeFolder | kAttributeLink, true, Refusal::Link, Refusal::Link},  // a junction
      {kAttributeFolder | kAttributeLink, false, Refusal::Link, Refusal::Link},
      {kAttributeLink, true, Refusal::Link, Refusal::Link},  // a file's symbolic link
      {0x20, true, Refusal::NotPlain, Refusal::None},        // archive: a plain file
      {0x80, false, Refusal::NotPlain, Refusal::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JudgeFolder(c.attributes, c.inside), c.folder) << std::hex << c.attributes << " inside " << c.inside;
    EXPECT_EQ(JudgeFile(c.attributes), c.file) << std::hex << c.attributes;
  }
}

}  // namespace
}  // namespace zn
