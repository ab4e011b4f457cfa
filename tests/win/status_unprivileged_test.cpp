// /Status typed by an ordinary user: the console companion run by an
// unprivileged Linux user (tests/wine/run-unprivileged.sh) in that user's own
// prefix, first with no guardian installed, then with one. Wine keeps one
// Windows machine per Linux user (a prefix, and the Wine server behind it,
// serve only the user who owns them; root is refused another user's), so the
// guardian is installed in this prefix beforehand by this same user, through
// the window program's /Install, as an administrator would.
//
// The companion lies in a folder of its own without Zenthrop.exe: had it handed
// the command line on instead of answering it, the hand-off would fail with an
// error on its standard error and exit code 1, so the text on its standard
// output and its exit code can only be its own.
#include <gtest/gtest.h>

#include <string>

#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// What one command line must print: the output is head, then text made only
// of the characters in `varying` (a pid, an uptime), then tail.
struct Expected {
  const char* arguments;
  DWORD code;
  std::string head;
  std::string varying;
  std::string tail;
};

void ExpectAnswer(const std::string& companion, const Expected& e) {
  SCOPED_TRACE(e.arguments);
  const wt::Captured c = wt::RunCaptured("\"" + companion + "\" " + e.arguments, true);
  EXPECT_EQ(c.code, e.code) << c.out << c.err;
  EXPECT_EQ(c.err, "");
  ASSERT_GE(c.out.size(), e.head.size() + e.tail.size()) << c.out;
  EXPECT_EQ(c.out.substr(0, e.head.size()), e.head);
  EXPECT_EQ(c.out.substr(c.out.size() - e.tail.size()), e.tail);
  const std::string middle = c.out.substr(e.head.size(), c.out.size() - e.head.size() - e.tail.size());
  EXPECT_EQ(middle.find_first_not_of(e.varying), std::string::npos) << c.out;
}

// Backslashes doubled, as JSON writes them; the folder names here are ASCII.
std::string JsonText(const std::string& s) {
  std::string out;
  for (char ch : s) out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  return out;
}

}  // namespace

TEST(StatusUnprivileged, CompanionAnswersOnItsOwnOutputWithNoGuardianAndWithOne) {
  const std::string alone = wt::MakeFolder("companion alone");
  ASSERT_TRUE(wt::ReadOnlyWriteRefused(alone))
      << "a read-only file was written: run this program through tests/wine/run-unprivileged.sh";
  const std::string companion = alone + "Zenthrop.com";
  ASSERT_TRUE(CopyFileA((wt::BinFolder() + "Zenthrop.com").c_str(), companion.c_str(), FALSE));
  ASSERT_FALSE(wt::FileExists(alone + "Zenthrop.exe"));

  for (const Expected& e : {Expected{"/Status", 3, "本机没有安装守护者。\r\n", "", ""},
                            Expected{"/Status json", 3, "{\"guardians\":[],\"exit_code\":3}\n", "", ""}})
    ExpectAnswer(companion, e);

  wt::GuardedServer server("guarded", {});
  ASSERT_TRUE(server.Install());
  const DWORD pid = server.WaitForLaunch(1, 60000);
  ASSERT_NE(pid, 0u);
  const std::string folder = server.Dir().substr(0, server.Dir().size() - 1);
  // Wine gives every process of the prefix's user the administrator's full
  // token whatever its manifest asks, so the guardian's own figures come
  // through here; how a console without the rights shows them is the unit
  // tests' (the report's rendering of a refused channel).
  const std::string digits = "0123456789";
  for (const Expected& e : {
           Expected{"/Status", 0,
                    "ZNTP  运行中  " + folder + "  | 服务器运行中 (进程 " + std::to_string(pid) + "，已运行 ",
                    digits + ":", ")  | 玩家 0/12，机器人 0，地图 de_dust2  | 重启 0 次\r\n"},
           Expected{"/Status json", 0,
                    "{\"guardians\":[{\"service\":\"ZNTP\",\"state\":\"running\",\"server_folder\":\"" +
                        JsonText(folder) + "\",\"server\":{\"running\":true,\"pid\":" + std::to_string(pid) +
                        ",\"uptime_seconds\":",
                    digits,
                    "},\"query\":{\"answered\":true,\"players\":0,\"bots\":0,\"max_players\":12,"
                    "\"map\":\"de_dust2\",\"name\":\"Stand-in HLDS\"},"
                    "\"guardian\":{\"available\":true,\"restarts\":0,\"restarts_by_reason\":{\"ended\":0,"
                    "\"hung\":0,\"switched_off\":0,\"scheduled\":0,\"took_over\":0,\"dialog\":0,\"updated\":0},"
                    "\"switch_offs\":0,\"server_starts\":1,\"launch_failures\":0,\"last_restart\":null}}],\"exit_code\":0}\n"},
       })
    ExpectAnswer(companion, e);
}
