// The usage help, byte by byte as the help box shows it. The source is UTF-8
// and every literal here becomes GBK, exactly like the program's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window/Forum.h"
#include "window/HelpText.h"

using namespace zn;

namespace {

const std::string kRule(64, '-');

// The lines as written, without padding, and the length each is stored with.
struct Expected {
  std::string text;
  size_t width;
};
const std::vector<Expected>& ExpectedLines() {
  static const std::vector<Expected> lines = {
      {"运行方法：", 64},
      {"　　把此程序复制到CS服务器的文件夹中再运行，单击“开始”即可", 64},
      {kRule, 64},
      {"控制台参数：", 64},
      {"　　Zenthrop [/Install | /UnInstall]", 64},
      {"　　/Install       安装Halverond守护者并以默认参数运行", 64},
      {"　　/UnInstall     关闭并卸载Halverond守护者（不会关闭CS服务器）", 64},
      {"", 64},
      {"BTW:用\"/Install\"命令安装守护者后会自动启动守护者服务，因此您应", 62},
      {"该先设置好\"ZNTP.INI\"文件，否则将按默认服务器设置运行，不过大多", 62},
      {"数情况下，您不需要自己设置\"ZNTP.INI\"文件。", 62},
      {kRule, 64},
      {"使用答疑：", 64},
      {"Ｑ：Halverond守护者能在计算机启动时自动执行吗？", 64},
      {"Ａ：能，做好CS服务器设置后点“开始”即可使Halverond 守护者进入守", 64},
      {"　　护状态，并且在计算机每次启动后都会自动进入守护状态。", 64},
      {"", 64},
      {"Ｑ：如何打开关闭CS服务器？", 63},
      {"Ａ：在守护者进入守护状态后，勾选“开启CS服务器”选项，然后点“应", 64},
      {"　　用”即可打开CS服务器。若要关闭CS服务器，取消“开启CS服务器”", 64},
      {"　　选项，然后点“应用”即可。", 64},
      {"", 64},
      {"Ｑ：如何在控制台（DOS窗口）下控制CS服务器的开启关闭呢？", 63},
      {"Ａ：在守护状态下，打开Halverond 的设置文件“ZNTP.INI”，把“启动", 64},
      {"　　服务器”这一行设置为“启动服务器=1”，然后保存文件，即可立即", 64},
      {"　　启动CS服务器；同理，将这一行设置为“启动服务器=0”，保存文件", 64},
      {"　　后即可立即关闭CS服务器。", 64},
      {kRule, 64},
  };
  return lines;
}

std::vector<std::string> Built(std::string_view url = ForumUrl()) {
  std::vector<std::string> lines;
  AppendHelpLines(lines, url);
  return lines;
}

// GBK of the full-width characters the text must use.
const std::string kIdeoBlank = "\xA1\xA1";  // U+3000
const std::string kOpenQuote = "\xA1\xB0";  // “
const std::string kCloseQuote = "\xA1\xB1";  // ”
const std::string kFullQ = "\xA3\xD1";       // Ｑ
const std::string kFullA = "\xA3\xC1";       // Ａ

TEST(HelpText, ThirtyOneLinesAtTheirStoredLengths) {
  std::vector<std::string> lines = Built();
  ASSERT_EQ(lines.size(), 31u);
  const size_t widths[31] = {64, 64, 64, 64, 64, 64, 64, 64, 62, 62, 62, 64, 64, 64, 64, 64,
                             64, 63, 64, 64, 64, 64, 63, 64, 64, 64, 64, 64, 64, 64, 64};
  for (size_t i = 0; i < 31; ++i) EXPECT_EQ(lines[i].size(), widths[i]) << "line " << i + 1;
}

TEST(HelpText, LinesOneToTwentyEightByteForByte) {
  std::vector<std::string> lines = Built();
  const auto& expected = ExpectedLines();
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_LE(expected[i].text.size(), expected[i].width) << "line " << i + 1;
    std::string padded = expected[i].text + std::string(expected[i].width - expected[i].text.size(), ' ');
    EXPECT_EQ(lines[i], padded) << "line " << i + 1;
  }
  for (size_t i : {7u, 16u, 21u, 29u}) EXPECT_EQ(lines[i], std::string(64, ' ')) << "blank line " << i + 1;
}

TEST(HelpText, FullWidthCharactersWhereTheTextUsesThem) {
  std::vector<std::string> lines = Built();
  auto starts = [&](size_t line, const std::string& prefix) { return lines[line - 1].rfind(prefix, 0) == 0; };
  auto count = [&](size_t line, const std::string& what) {
    size_t n = 0;
    // Step by characters, so a trail byte never starts a false match.
    const std::string& s = lines[line - 1];
    for (size_t i = 0; i < s.size(); i += (static_cast<unsigned char>(s[i]) >= 0x81 ? 2 : 1))
      if (s.compare(i, what.size(), what) == 0) ++n;
    return n;
  };
  for (size_t l : {2u, 5u, 6u, 7u, 16u, 20u, 21u, 25u, 26u, 27u}) EXPECT_TRUE(starts(l, kIdeoBlank + kIdeoBlank)) << l;
  for (size_t l : {14u, 18u, 23u}) EXPECT_TRUE(starts(l, kFullQ + "\xA3\xBA")) << l;  // Ｑ：
  for (size_t l : {15u, 19u, 24u}) EXPECT_TRUE(starts(l, kFullA + "\xA3\xBA")) << l;  // Ａ：
  // Curly quotes where the text has them, in pairs except where a quote runs
  // over the line end (19 opens "应用", 20 closes it).
  const struct { size_t line, open, close; } quotes[] = {
      {2, 1, 1}, {15, 1, 1}, {19, 2, 1}, {20, 1, 2}, {21, 1, 1}, {24, 2, 1}, {25, 1, 2}, {26, 1, 1}};
  for (const auto& q : quotes) {
    EXPECT_EQ(count(q.line, kOpenQuote), q.open) << "line " << q.line;
    EXPECT_EQ(count(q.line, kCloseQuote), q.close) << "line " << q.line;
  }
  // Lines 9 to 11 quote with ASCII double quotes, never the curly ones.
  for (size_t l : {9u, 10u, 11u}) {
    EXPECT_EQ(count(l, "\""), 2u) << l;
    EXPECT_EQ(count(l, kOpenQuote) + count(l, kCloseQuote), 0u) << l;
  }
  EXPECT_NE(lines[8].find("\"/Install\""), std::string::npos);
  EXPECT_NE(lines[9].find("\"ZNTP.INI\""), std::string::npos);
  EXPECT_NE(lines[10].find("\"ZNTP.INI\""), std::string::npos);
}

TEST(HelpText, CreditsLineIsOursAndLineThirtyOneNamesTheForum) {
  std::vector<std::string> lines = Built("http://bbs.halverond.example/");
  EXPECT_FALSE(lines[28].find_first_not_of(' ') == std::string::npos);  // a credits line, not blank
  EXPECT_EQ(lines[30], "Welcome to BBS.HALVEROND.EXAMPLE !" + std::string(30, ' '));

  // The configured address feeds the same line.
  std::string host = ForumHostCaps(ForumUrl());
  EXPECT_EQ(Built()[30].substr(0, 11 + host.size() + 2), "Welcome to " + host + " !");

  // The longest host the build accepts fills the line exactly.
  std::string longest = "http://" + std::string(kMaxForumHost, 'a') + "/";
  EXPECT_EQ(Built(longest)[30], "Welcome to " + std::string(kMaxForumHost, 'A') + " !");
}

TEST(HelpText, JoinedWithCrLfAfterEveryLine) {
  std::vector<std::string> lines = Built();
  std::string text = JoinHelpText(lines);
  std::string expected;
  for (const std::string& l : lines) expected += l + "\r\n";
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.size(), 31u * 2 + 64 * 26 + 62 * 3 + 63 * 2);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  EXPECT_EQ(JoinHelpText({}), "");
}

TEST(Forum, HostAndBottomLine) {
  const struct { const char* url; const char* host; } cases[] = {
      {"http://bbs.halverond.example/", "bbs.halverond.example"},
      {"https://Forum.Example:8080/x?y", "Forum.Example"},
      {"http://host.example", "host.example"},
      {"http://host.example#top", "host.example"},
      {"bbs.halverond.example", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HostOf(c.url), c.host) << c.url;
  EXPECT_EQ(ForumHostCaps("https://Forum.Example-1:8080/"), "FORUM.EXAMPLE-1");
  EXPECT_EQ(BottomLine("http://bbs.halverond.example/"), "Welcome to BBS.HALVEROND.EXAMPLE \xA3\xA1");  // ！
  EXPECT_LE(HostOf(ForumUrl()).size(), kMaxForumHost);
}

}  // namespace
