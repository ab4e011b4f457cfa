// Hostile settings files against the platform's real profile functions. Each
// row is a file as an operator or a broken editor might leave it, and what
// the program must make of it: what the profile functions return, then our
// rules, or the key's default. Nothing may crash.
//
// What Wine's profile functions do with such files (measured here; this is
// the platform's part, not ours):
// - A UTF-8 byte-order mark makes Wine decode the whole file as UTF-8 and
//   hand the values back in the ANSI code page; a GBK file behind such a mark
//   no longer matches the GBK section name. UTF-16 with a byte-order mark
//   (either byte order) is read likewise; UTF-8 or UTF-16 without a mark is
//   taken as ANSI bytes.
// - Blanks and tabs around the section name, before the key, around "=" and
//   after the value are dropped. One pair of equal quotes (" or ') around the
//   whole value is removed and what is inside, blanks included, is kept; a
//   lone or unmatched quote stays part of the value.
// - Of duplicate keys the first counts; of two sections with the same name
//   only the first is seen at all.
// - Lines may end in CR LF, LF or CR alone; a zero byte ends a value; a line
//   without "=" and a line starting with ";" give no value; lines of any
//   length and bytes of any value are skipped over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include "settings/ServerCFG.h"
#include "settings/Profile_win.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// Source literals become GBK; these give the other encodings an editor saves.
std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
std::string Utf16(const char16_t* s, bool bigEndian) {
  std::string out;
  auto put = [&](char16_t c) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  };
  put(0xFEFF);
  for (; *s; ++s) put(*s);
  return out;
}

const std::string kHeader = std::string("[") + kSection + "]\r\n";
std::string Line(const char* key, const std::string& value) { return std::string(key) + "=" + value + "\r\n"; }

std::string Garbage(size_t n) {
  std::string out;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    out += static_cast<char>(x >> 16);
  }
  return out;
}

std::string Gbk(size_t chars) {  // 服, two bytes each
  std::string out;
  for (size_t i = 0; i < chars; ++i) out += "\xb7\xfe";
  return out;
}

// What a row must read; an empty field means the key's default.
struct Want {
  std::optional<std::string> path = {}, params = {};
  std::optional<bool> autoRetry = {};
  std::optional<int32_t> retry = {};  // the full value; the record saturates it
  std::optional<bool> start = {}, hide = {};
};

// Long texts are shown by their length and ends.
std::string Brief(const std::string& s) {
  std::string shown = s.size() <= 80 ? s : s.substr(0, 40) + "..." + s.substr(s.size() - 40);
  std::string out;
  for (unsigned char c : shown) {
    char hex[5];
    snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c >= 32 && c < 127 ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return "[" + out + "] (" + std::to_string(s.size()) + " bytes)";
}
::testing::AssertionResult SameText(const char* a, const char* b, const std::string& x, const std::string& y) {
  if (x == y) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " is " << Brief(x) << "\n" << b << " is " << Brief(y);
}

struct Row {
  const char* what;
  std::optional<std::string> file;  // no file at all when empty
  Want want;
};

// The guardian's defaults are the record's fields; these differ from every
// file default, so a row shows which of the two a key fell back to.
sServerCFG GuardianDefaults() {
  sServerCFG d;
  d.ServerPath = "C:\\record\\";
  d.ServerParams = "record params";
  d.AutoRetry = true;
  d.RetryCount = 9;
  d.StartServer = false;
  d.HideWindow = false;
  return d;
}

void Check(const std::string& iniPath, const std::string& exeFolder, const Want& w) {
  TIniFile ini(WinProfile::Instance(), iniPath);
  sServerCFG r;
  LoadSettings(r, ini, exeFolder);
  // A default comes back through the same buffer as a value.
  EXPECT_PRED_FORMAT2(SameText, r.ServerPath, w.path.value_or(exeFolder.substr(0, IProfile::kMaxValue)));
  EXPECT_PRED_FORMAT2(SameText, r.ServerParams, w.params.value_or(kDefaultServerParams));
  EXPECT_EQ(r.AutoRetry, w.autoRetry.value_or(false));
  EXPECT_EQ(r.RetryCount, std::clamp(w.retry.value_or(kDefaultRetryCount), 0, 255));
  EXPECT_EQ(r.StartServer, w.start.value_or(true));
  EXPECT_EQ(r.HideWindow, w.hide.value_or(true));

  const sServerCFG d = GuardianDefaults();
  sServerCFG g;
  GuardianRead(g, ini, d);
  EXPECT_PRED_FORMAT2(SameText, g.ServerPath, w.path.value_or(d.ServerPath));
  EXPECT_PRED_FORMAT2(SameText, g.ServerParams, w.params.value_or(d.ServerParams));
  EXPECT_EQ(g.AutoRetry, w.autoRetry.value_or(d.AutoRetry));
  EXPECT_EQ(g.RetryCount, w.retry.value_or(d.RetryCount));
  EXPECT_EQ(g.StartServer, w.start.value_or(d.StartServer));
  EXPECT_EQ(g.HideWindow, w.hide.value_or(d.HideWindow));
}

TEST(BadSettingsFile, Table) {
  const std::string seven = kHeader + Line(kKeyRetryCount, "7");
  const Row rows[] = {
      {"missing", std::nullopt, {}},
      {"empty", "", {}},
      {"keys without a section", Line(kKeyRetryCount, "7") + Line(kKeyAutoRetry, "1"), {}},
      {"keys under another section", "[\xc6\xe4\xcb\xfb]\r\n" + Line(kKeyRetryCount, "7"), {}},
      {"binary garbage", Garbage(65536), {}},
      {"binary garbage, then the section", Garbage(65536) + "\r\n" + seven, {.retry = 7}},
      {"a zero byte inside values", kHeader + Line(kKeyRetryCount, std::string("7\0" "9", 3)) +
                                        Line(kKeyServerPath, std::string("ab\0cd", 5)),
       {.path = "ab", .retry = 7}},
      {"a line of 1 MB before the section", std::string(1 << 20, 'j') + "\r\n" + seven, {.retry = 7}},
      // Too long to be read: invalid, so the default, never a cut value.
      {"a value of 1 MB", kHeader + Line(kKeyServerPath, std::string(1 << 20, 'v')) + Line(kKeyRetryCount, "7"),
       {.retry = 7}},
      {"UTF-8 mark before a GBK file", "\xEF\xBB\xBF" + seven, {}},
      {"UTF-8 mark before a UTF-8 file",
       "\xEF\xBB\xBF" + Utf8(u8"[服务器设置]\r\n重试次数=7\r\n服务器路径=C:\\服务器\\\r\n"),
       {.path = "C:\\服务器\\", .retry = 7}},
      {"UTF-8 without a mark", Utf8(u8"[服务器设置]\r\n重试次数=7\r\n"), {}},
      {"UTF-16 little-endian", Utf16(u"[服务器设置]\r\n重试次数=7\r\n服务器路径=C:\\服务器\\\r\n", false),
       {.path = "C:\\服务器\\", .retry = 7}},
      {"UTF-16 big-endian", Utf16(u"[服务器设置]\r\n重试次数=7\r\n启动服务器=0\r\n", true),
       {.retry = 7, .start = false}},
      {"UTF-16 without a mark", Utf16(u"[服务器设置]\r\n重试次数=7\r\n", false).substr(2), {}},
      {"LF line ends", std::string("[") + kSection + "]\n" + kKeyRetryCount + "=7\n" + kKeyAutoRetry + "=1\n",
       {.autoRetry = true, .retry = 7}},
      {"CR line ends", std::string("[") + kSection + "]\r" + kKeyRetryCount + "=7\r" + kKeyAutoRetry + "=1\r",
       {.autoRetry = true, .retry = 7}},
      {"duplicate keys", seven + Line(kKeyRetryCount, "9"), {.retry = 7}},
      {"the section twice", seven + kHeader + Line(kKeyRetryCount, "9") + Line(kKeyAutoRetry, "1"), {.retry = 7}},
      {"blanks around = and values",
       kHeader + "  " + kKeyRetryCount + "   =   7   \r\n" + kKeyServerPath + " = C:\\a b\\ \r\n" +
           kKeyServerParams + " =\r\n",
       {.path = "C:\\a b\\", .params = "", .retry = 7}},
      {"tabs around = and values", kHeader + "\t" + kKeyRetryCount + "\t=\t7\t\r\n" + kKeyServerPath + "\t=\tC:\\a\t\r\n",
       {.path = "C:\\a", .retry = 7}},
      {"blanks inside the section brackets", "  [ " + std::string(kSection) + " ]  \r\n" + Line(kKeyRetryCount, "7"),
       {.retry = 7}},
      {"quoted values",
       kHeader + Line(kKeyRetryCount, "\"7\"") + Line(kKeyServerPath, "\"C:\\a b\\\"") +
           Line(kKeyServerParams, "'-game x'") + Line(kKeyStartServer, "'0'"),
       {.path = "C:\\a b\\", .params = "-game x", .retry = 7, .start = false}},
      {"blanks inside quotes are kept",  // and then a trailing blank fails the integer rule
       kHeader + Line(kKeyRetryCount, " \" 7 \" ") + Line(kKeyServerPath, "\"  C:\\a  \"") +
           Line(kKeyServerParams, "\"\"") + Line(kKeyAutoRetry, "\" 1\""),
       {.path = "  C:\\a  ", .params = "", .autoRetry = true}},
      {"unbalanced quotes stay",
       kHeader + Line(kKeyRetryCount, "\"7") + Line(kKeyServerPath, "\"C:\\a'") + Line(kKeyServerParams, "x\"") +
           Line(kKeyHideWindow, "0\""),
       {.path = "\"C:\\a'", .params = "x\""}},
      {"quotes inside a quoted value", kHeader + Line(kKeyServerParams, "\"a\"b\"") + Line(kKeyServerPath, "\""),
       {.path = "\"", .params = "a\"b"}},
      {"a key without =", kHeader + kKeyRetryCount + "\r\n" + kKeyServerPath + "\r\n", {}},
      {"commented out", kHeader + ";" + Line(kKeyRetryCount, "7") + ";" + Line(kKeyStartServer, "0"), {}},
      // Long values are read whole, double-byte characters included.
      {"a 5,000-byte path", kHeader + Line(kKeyServerPath, "C:\\" + std::string(4997, 'p')),
       {.path = "C:\\" + std::string(4997, 'p')}},
      {"a 5,000-byte path of double-byte characters", kHeader + Line(kKeyServerPath, Gbk(2500)), {.path = Gbk(2500)}},
      {"the same, one byte off", kHeader + Line(kKeyServerPath, "a" + Gbk(2500)), {.path = "a" + Gbk(2500)}},
      // At the bound, and just past it, where a double-byte character that
      // does not fit whole is left out of the platform's cut.
      {"a path of exactly the bound", kHeader + Line(kKeyServerPath, std::string(IProfile::kMaxValue, 'p')),
       {.path = std::string(IProfile::kMaxValue, 'p')}},
      {"a path one byte past the bound", kHeader + Line(kKeyServerPath, std::string(IProfile::kMaxValue + 1, 'p')), {}},
      {"double-byte characters ending at the bound",
       kHeader + Line(kKeyServerPath, "a" + Gbk(IProfile::kMaxValue / 2)), {.path = "a" + Gbk(IProfile::kMaxValue / 2)}},
      {"double-byte characters one past the bound",
       kHeader + Line(kKeyServerPath, "ab" + Gbk(IProfile::kMaxValue / 2)), {}},
      {"double-byte characters cut by the platform", kHeader + Line(kKeyServerPath, "ab" + Gbk(20000)), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string dir = wt::MakeFolder("bad_settings");
    if (row.file) wt::WriteFile(dir + kSettingsFileName, *row.file);
    Check(dir + kSettingsFileName, dir, row.want);
    // Reading never creates or changes the file.
    EXPECT_EQ(wt::FileExists(dir + kSettingsFileName), row.file.has_value());
    if (row.file) {
      EXPECT_TRUE(wt::ReadFile(dir + kSettingsFileName) == *row.file);
    }
  }
}

TEST(BadSettingsFile, FiveThousandBytePathToTheFile) {
  // A folder name far beyond what the profile functions can open: every key
  // falls back to its default.
  std::string dir = wt::MakeFolder("bad_settings_path");
  std::string exeFolder = dir + std::string(5000 - dir.size() - 1 - strlen(kSettingsFileName), 'd') + "\\";
  Check(exeFolder + kSettingsFileName, exeFolder, {});
}

// Every integer key with the integer-text rule's edges, as the profile
// functions hand the text over: blanks and tabs around the value are gone
// before the rule sees it, quotes are gone but keep what they enclose.
TEST(BadSettingsFile, IntegerKeysAtTheEdges) {
  struct Edge {
    std::string text;
    std::optional<int32_t> value;
  };
  const Edge edges[] = {
      {"0", 0}, {"1", 1}, {"2", 2}, {"-1", -1}, {"255", 255}, {"256", 256}, {"300", 300},
      {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt}, {"99999999999", std::nullopt}, {"007", 7}, {"+5", 5}, {"-0", 0},
      {"$FFFFFFFF", -1}, {"$80000000", INT32_MIN}, {"$7fffffff", INT32_MAX}, {"$100000000", std::nullopt},
      {"$0000000010", 16}, {"0x10", 16}, {"0X1f", 31}, {"x10", 16}, {"X10", 16}, {"0x0", 0},
      {"$", std::nullopt}, {"0x", std::nullopt}, {"x", std::nullopt}, {"-$10", std::nullopt},
      {"+0x10", std::nullopt}, {"0x-1", std::nullopt}, {"$1G", std::nullopt}, {"abc", std::nullopt},
      {"true", std::nullopt}, {"", std::nullopt}, {"12abc", std::nullopt}, {"1 2", std::nullopt},
      {"\xa3\xb1\xa3\xb2", 12},  // full-width digits, as an input method types them
      {"   12", 12}, {"12   ", 12}, {"\t12\t", 12},  // the platform trims
      {"\" 12\"", 12},                               // the rule skips leading spaces
      {"\"12 \"", std::nullopt}, {"\"\t12\"", std::nullopt},  // quoted blanks reach the rule
      {"'0x10'", 16},
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE("value [" + e.text + "]");
    std::string dir = wt::MakeFolder("bad_settings_int");
    wt::WriteFile(dir + kSettingsFileName, kHeader + Line(kKeyAutoRetry, e.text) + Line(kKeyRetryCount, e.text) +
                                               Line(kKeyStartServer, e.text) + Line(kKeyHideWindow, e.text));
    std::optional<bool> flag;
    if (e.value) flag = *e.value != 0;
    Check(dir + kSettingsFileName, dir, {.autoRetry = flag, .retry = e.value, .start = flag, .hide = flag});
  }
}

}  // namespace
