// The version resource of a released Zenthrop.exe (the path is the first
// argument), read as Explorer's Properties page reads it: with Windows' own
// version functions, through the translation the resource itself names.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string g_exe;

std::vector<char> ReadVersionBlock(bool wide) {
  std::vector<char> block;
  DWORD ignored = 0;
  std::wstring wideExe(g_exe.begin(), g_exe.end());  // the path is ASCII
  DWORD size = wide ? GetFileVersionInfoSizeW(wideExe.c_str(), &ignored)
                    : GetFileVersionInfoSizeA(g_exe.c_str(), &ignored);
  if (size == 0) return block;
  block.resize(size);
  BOOL read = wide ? GetFileVersionInfoW(wideExe.c_str(), 0, size, block.data())
                   : GetFileVersionInfoA(g_exe.c_str(), 0, size, block.data());
  if (!read) block.clear();
  return block;
}

// "080404b0": the string table the resource's first translation names.
std::string FirstTranslation(std::vector<char>& block) {
  WORD* pair = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&pair), &length) ||
      length < 2 * sizeof(WORD))
    return "";
  char name[9];
  std::snprintf(name, sizeof name, "%04x%04x", pair[0], pair[1]);
  return name;
}

TEST(VersionResource, NumbersAreTheProjectVersion) {
  std::vector<char> block = ReadVersionBlock(true);
  ASSERT_FALSE(block.empty()) << g_exe << ": no version resource";
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const DWORD high = MAKELONG(ZN_EXPECTED_MINOR, ZN_EXPECTED_MAJOR), low = MAKELONG(0, ZN_EXPECTED_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, high);
  EXPECT_EQ(fixed->dwFileVersionLS, low);
  EXPECT_EQ(fixed->dwProductVersionMS, high);
  EXPECT_EQ(fixed->dwProductVersionLS, low);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

struct Value {
  const char* name;
  const wchar_t* wide;   // as Unicode programs (and Explorer) are given it
  const char* narrow;    // as ANSI programs are given it, in code page 936
};

// Both forms: a resource script read in the wrong code page gives mojibake
// in each, and ANSI readers get the text through a conversion of their own.
TEST(VersionResource, StringsReadRightAsUnicodeAndAsGbk) {
  const Value values[] = {
      {"ProductName", L"Halverond守护者", "Halverond守护者"},
      {"FileDescription", L"Halverond守护者 - CS服务器守护程序", "Halverond守护者 - CS服务器守护程序"},
      {"OriginalFilename", L"Zenthrop.exe", "Zenthrop.exe"},
      {"FileVersion", L"" ZN_EXPECTED_VERSION, ZN_EXPECTED_VERSION},
      {"ProductVersion", L"" ZN_EXPECTED_VERSION, ZN_EXPECTED_VERSION},
  };
  std::vector<char> wideBlock = ReadVersionBlock(true), narrowBlock = ReadVersionBlock(false);
  ASSERT_FALSE(wideBlock.empty() || narrowBlock.empty()) << g_exe << ": no version resource";
  std::string table = FirstTranslation(wideBlock);
  ASSERT_EQ(table.substr(0, 4), "0804") << "the strings are not marked Chinese (PRC)";
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    std::string path = "\\StringFileInfo\\" + table + "\\" + v.name;
    std::wstring widePath(path.begin(), path.end());
    wchar_t* wide = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(wideBlock.data(), widePath.c_str(), reinterpret_cast<void**>(&wide), &length));
    EXPECT_EQ(std::wstring(wide), v.wide);
    char* narrow = nullptr;
    ASSERT_TRUE(VerQueryValueA(narrowBlock.data(), path.c_str(), reinterpret_cast<void**>(&narrow), &length));
    EXPECT_EQ(std::string(narrow), v.narrow);
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <path of Zenthrop.exe>\n", argv[0]);
    return 2;
  }
  g_exe = argv[1];
  return RUN_ALL_TESTS();
}
