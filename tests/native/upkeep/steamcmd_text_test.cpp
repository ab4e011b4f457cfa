// The game client's texts: its printed app info and its app manifests read as
// KeyValues, its failure lines and state codes, the command lines it is
// given, and the rules that decide an update and judge each of its runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upkeep/KeyValues.h"
#include "upkeep/SteamCmd.h"

using namespace zn;

namespace {

// As the client prints it, between lines of its own.
const char kPrinted[] =
    "Steam Console Client - version 1716242052\n"
    "-- type 'quit' to exit --\n"
    "Loading Steam API...OK\n"
    "Connecting anonymously to Steam Public...OK\n"
    "AppID : 90, change number : 22577836/0, last change : Thu Mar 21 2024\n"
    "\"90\"\n"
    "{\n"
    "\t\"common\"\n\t{\n\t\t\"name\"\t\t\"Dedicated Server\"\n\t\t\"type\"\t\t\"Tool\"\n\t}\n"
    "\t\"depots\"\n\t{\n"
    "\t\t\"branches\"\n\t\t{\n"
    "\t\t\t\"public\"\n\t\t\t{\n\t\t\t\t\"buildid\"\t\t\"4345474\"\n\t\t\t\t\"timeupdated\"\t\t\"1589925542\"\n\t\t\t}\n"
    "\t\t\t\"Beta\"\n\t\t\t{\n\t\t\t\t\"BuildID\"\t\t\"8975034\"\n\t\t\t\t\"description\"\t\t\"a \\\"quoted\\\" word\"\n"
    "\t\t\t}\n"
    "\t\t\t\"broken\"\n\t\t\t{\n\t\t\t\t\"buildid\"\t\t\"12x\"\n\t\t\t}\n"
    "\t\t}\n"
    "\t}\n"
    "}\n"
    "Unloading Steam API...OK\n";

TEST(KeyValues, TheBranchesOfThePrintedAppInfo) {
  const std::optional<KvNode> app = FindAppInfo(kPrinted, "90");
  ASSERT_TRUE(app);
  EXPECT_EQ(app->key, "90");
  struct Row {
    const char* branch;
    std::optional<uint64_t> build;
  };
  const Row rows[] = {
      {"", 4345474},      {"public", 4345474}, {"beta", 8975034},  // keys in any letter case
      {"nosuch", {}},     {"broken", {}},      {"common", {}},
  };
  for (const Row& r : rows) EXPECT_EQ(OfferedBuild(*app, r.branch), r.build) << r.branch;
  EXPECT_EQ(app->At({"depots", "branches", "beta", "description"})->value, "a \"quoted\" word");
  EXPECT_FALSE(FindAppInfo(kPrinted, "10"));
}

TEST(KeyValues, MalformedTextIsNone) {
  const char* const bad[] = {
      "",
      "\"AppState\"",                                    // a key without a value
      "\"AppState\" {",                                  // a block never closed
      "\"AppState\" { \"buildid\" \"1 }",                // a quote never closed
      "\"AppState\" { \"buildid\" }",                    // a key without a value inside
      "\"AppState\" { } }",                              // one brace too many
      "\"A\" { } \"B\" { }",                             // two roots
      "\"AppState\" \"text\"",                           // a root that is no block
      "{ \"buildid\" \"1\" }",                           // a block without a key
  };
  for (const char* text : bad) EXPECT_FALSE(ReadKeyValues(text)) << text;
  std::string deep;
  for (size_t i = 0; i <= kKvMaxDepth + 1; ++i) deep += "\"k\" { ";
  for (size_t i = 0; i <= kKvMaxDepth + 1; ++i) deep += "} ";
  EXPECT_FALSE(ReadKeyValues(deep));
  // The printed block cut off in the middle is no app info.
  const std::string printed = kPrinted;
  EXPECT_FALSE(FindAppInfo(printed.substr(0, printed.find("\"Beta\"")), "90"));
}

TEST(KeyValues, TheInstalledBuildOfAManifest) {
  const char manifest[] =
      "\"AppState\"\n{\n\t\"appid\"\t\t\"90\"\n\t\"name\"\t\t\"Dedicated Server\"\n"
      "\t\"buildid\"\t\t\"4345474\"\n\t// written by the client\n\t\"InstalledDepots\"\n\t{\n"
      "\t\t\"90\" [$WIN32]\n\t\t{\n\t\t\t\"manifest\"\t\t\"6283812\"\n\t\t}\n\t}\n}\n";
  EXPECT_EQ(InstalledBuild(manifest), 4345474u);
  EXPECT_FALSE(InstalledBuild("\"AppState\" { \"appid\" \"90\" }"));        // no build
  EXPECT_FALSE(InstalledBuild("\"Other\" { \"buildid\" \"1\" }"));         // not a manifest
  EXPECT_FALSE(InstalledBuild("\"AppState\" { \"buildid\" \"-1\" }"));
  EXPECT_FALSE(InstalledBuild("\"AppState\" { \"buildid\" \"99999999999999999999\" }"));  // past 64 bits
  EXPECT_EQ(InstalledBuild("\"appstate\" { buildid 17 }"), 17u);           // bare words, any case
}

TEST(SteamCmdText, CommandLines) {
  EXPECT_EQ(CheckArguments(), "+login anonymous +app_info_update 1 +app_info_print 90 +quit");
  EXPECT_EQ(UpdateArguments("C:\\hlds", "", false),
            "+force_install_dir \"C:\\hlds\" +login anonymous +app_update 90 +quit");
  EXPECT_EQ(UpdateArguments("C:\\hlds\\", "beta", true),
            "+force_install_dir \"C:\\hlds\\\\\" +login anonymous +app_update 90 -beta beta validate +quit");
}

// A branch goes into the client's command line as one word, or not at all.
TEST(SteamCmdText, BranchNames) {
  const std::string longest(kMaxBranchName, 'b'), tooLong(kMaxBranchName + 1, 'b');
  for (const std::string& ok : std::vector<std::string>{"beta", "steam_legacy", "previous2019", "v1.2-rc", longest})
    EXPECT_TRUE(BranchNameSound(ok)) << ok;
  for (const std::string& bad : std::vector<std::string>{"", tooLong, "x +force_install_dir C:\\", "beta +runscript x",
                                                         "a b", "x+y", "\"beta\"", "b\teta", "测试"})
    EXPECT_FALSE(BranchNameSound(bad)) << bad;
}

TEST(SteamCmdText, FailureLinesAndStateCodesInWords) {
  struct Row {
    const char* output;
    const char* line;
    std::optional<uint32_t> code;
    const char* words;
  };
  const Row rows[] = {
      {"Loading Steam API...OK\r\n Update state (0x61) downloading, progress: 12.50\r\n"
       "Error! App '90' state is 0x202 after update job.\r\n",
       "Error! App '90' state is 0x202 after update job.", 0x202, "not enough disk space / 磁盘空间不足"},
      {"Error! App '90' state is 0x402 after update job.", "Error! App '90' state is 0x402 after update job.", 0x402,
       "network / 网络错误"},
      {"x\nError! App '90' state is 0x602 after update job.\n", "Error! App '90' state is 0x602 after update job.", 0x602,
       "network / 网络错误"},
      {"Error! App '90' state is 0x606 after update job.", "Error! App '90' state is 0x606 after update job.", 0x606,
       "disk write failure / 磁盘写入失败"},
      {"Error! App '90' state is 0x626 after update job.", "Error! App '90' state is 0x626 after update job.", 0x626,
       "missing files / 文件缺失"},
      {"Error! App '90' state is 0x6A6 after update job.", "Error! App '90' state is 0x6A6 after update job.", 0x6A6,
       "corrupt files / 文件损坏"},
      {"Error! App '90' state is 0x10E2 after update job.", "Error! App '90' state is 0x10E2 after update job.", 0x10E2,
       ""},
      {"ERROR! Timed out waiting for AppInfo update.\n", "ERROR! Timed out waiting for AppInfo update.", {}, ""},
      {"Success! App '90' fully installed.\n", "", {}, ""},
      {"", "", {}, ""},
  };
  for (const Row& r : rows) {
    const std::string line = FailureLine(r.output);
    EXPECT_EQ(line, r.line);
    EXPECT_EQ(StateCodeOf(line), r.code) << line;
    EXPECT_EQ(StateWords(r.code.value_or(0)), r.words) << line;
  }
  EXPECT_FALSE(StateCodeOf("state is 0x"));
}

TEST(SteamCmdRules, WhetherToUpdate) {
  struct Row {
    std::optional<uint64_t> installed, offered, refused;
    UpdateStep step;
  };
  const Row rows[] = {
      {100, 100, {}, UpdateStep::Same},
      {100, 101, {}, UpdateStep::Update},
      {101, 100, {}, UpdateStep::Update},  // a branch changed back: its older build
      {100, 101, 101, UpdateStep::Refused},
      {100, 102, 101, UpdateStep::Update},  // a newer build than the one rolled back
      {100, 100, 100, UpdateStep::Same},
      {{}, 101, {}, UpdateStep::Unknown},   // no manifest: not the client's folder
      {100, {}, {}, UpdateStep::Unknown},   // the check failed, or no such branch
  };
  for (const Row& r : rows)
    EXPECT_EQ(Decide(r.installed, r.offered, r.refused), r.step)
        << r.installed.value_or(0) << " " << r.offered.value_or(0) << " " << r.refused.value_or(0);
}

TEST(SteamCmdRules, EachRunJudgedByItsExitCodeAndTheManifest) {
  struct Row {
    int run;
    uint32_t exit;
    std::optional<uint64_t> installed;
    RunVerdict verdict;
  };
  const Row rows[] = {
      {1, 0, 101, RunVerdict::Installed},
      {1, 0, 100, RunVerdict::Again},   // "Success!" printed, the manifest still old
      {3, 8, 101, RunVerdict::Again},   // the manifest new, the exit code not clean
      {4, 8, 100, RunVerdict::Failed},
      {4, 0, 101, RunVerdict::Installed},
      {4, 0, {}, RunVerdict::Failed},
      {2, 0, {}, RunVerdict::Again},
  };
  for (const Row& r : rows) EXPECT_EQ(AfterRun(r.run, r.exit, r.installed, 101), r.verdict) << r.run << " " << r.exit;
}

}  // namespace
