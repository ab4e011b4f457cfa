// The server's console log end to end: the real Zenthrop.exe installed as a
// service launches the stand-in with -condebug, rotates its qconsole.log
// while it writes fast, quotes its last lines in the record and an alert
// (to an HTTP stub on loopback) when it dies, and deletes only the old logs
// the table names.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "record/EventRecord.h"
#include "serverlog/LogRotation.h"
#include "support/AlertStub.h"
#include "support/EventLogReader.h"
#include "support/GuardianTest.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA d;
  HANDLE find = FindFirstFileA((folder + "*").c_str(), &d);
  if (find == INVALID_HANDLE_VALUE) return out;
  do
    if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(d.cFileName);
  while (FindNextFileA(find, &d));
  FindClose(find);
  return out;
}

// Every complete numbered line of one stand-in's log, by its number: how
// many times each was found.
void CountLines(const std::string& bytes, std::map<std::string, std::map<unsigned long long, int>>& byPid) {
  size_t at = 0;
  while (true) {
    const size_t nl = bytes.find('\n', at);
    if (nl == std::string::npos) break;  // a line the kill cut short
    const std::string line = bytes.substr(at, nl - at);
    at = nl + 1;
    char pid[16] = {};
    unsigned long long n = 0;
    if (sscanf(line.c_str(), "pid=%15s n=%llu", pid, &n) == 2) ++byPid[pid][n];
  }
}

void SetMTime(const std::string& path, int daysAgo) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
  t.QuadPart -= static_cast<ULONGLONG>(daysAgo) * 86400ULL * 10000000ULL;
  FILETIME then{t.LowPart, t.HighPart};
  SetFileTime(h, nullptr, nullptr, &then);
  CloseHandle(h);
}

// What Wine's stub leaves of the last insertion string: one piece per line
// of it, after the entry's other strings.
std::string From(const wt::LoggedEvent& e, size_t first) {
  std::string out;
  for (size_t i = first; i < e.strings.size(); ++i) out += e.strings[i];
  return out;
}

TEST(ServerLog, WritingFastEveryLineIsFoundOnceAcrossTheRotatedLogsAndTheCurrentOne) {
  const gt::GuardianFolder folder("serverlog rotation");
  const std::string ini = folder.dir + kSettingsFileName;
  gt::SetKey(ini, kKeyServerLog, "1");
  gt::SetKey(ini, kKeyLogSizeMB, "1");
  // 1,000 lines a second of 200 bytes: a rotation every five seconds or so.
  wt::WriteFile(folder.dir + "CONDEBUG.TXT", "1000 0 200");
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  const std::vector<gt::Launch> launched = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_TRUE(Has(launched[0].cmd, " -condebug")) << launched[0].cmd;
  Sleep(30000);
  gt::SetKey(ini, kKeyStartServer, "0");
  ASSERT_TRUE(wt::WaitFor([&] { return !gt::Alive(launched[0].pid); }, 60000));
  Sleep(1500);  // a tick after the end: nothing more is written or moved

  const std::string pieces = folder.dir + kRotatedFolderName + "\\";
  std::map<std::string, std::map<unsigned long long, int>> byPid;
  const std::vector<std::string> rotated = FilesIn(pieces);
  for (const std::string& name : rotated) {
    EXPECT_TRUE(IsRotatedName(name)) << name;
    CountLines(wt::ReadFile(pieces + name), byPid);
  }
  CountLines(wt::ReadFile(folder.dir + "qconsole.log"), byPid);
  EXPECT_GE(rotated.size(), 3u) << "rotated past 1 MB";
  ASSERT_EQ(byPid.size(), 1u);
  const std::map<unsigned long long, int>& lines = byPid.begin()->second;
  ASSERT_FALSE(lines.empty());
  const unsigned long long last = lines.rbegin()->first;
  std::vector<unsigned long long> missing, twice;
  for (unsigned long long n = 1; n <= last; ++n) {
    auto it = lines.find(n);
    if (it == lines.end()) missing.push_back(n);
    else if (it->second > 1) twice.push_back(n);
  }
  const std::string refusals = wt::ReadFile(folder.dir + "CONDEBUG.LOG");
  size_t refused = 0;
  for (size_t at = 0; (at = refusals.find("refused=", at)) != std::string::npos; ++at) ++refused;
  printf("%llu lines in %zu rotated logs and the current one; %zu lines waited for an open the rename held\n", last,
         rotated.size(), refused);
  EXPECT_TRUE(missing.empty()) << missing.size() << " lines missing, the first " << missing.front();
  EXPECT_TRUE(twice.empty()) << twice.size() << " lines found twice, the first " << twice.front();
  // Rotated by its size, at a tick after it passed it: never a whole limit
  // late. (A busy machine's ticks come late by seconds, 200 KB of lines each.)
  for (const std::string& name : rotated)
    EXPECT_LE(wt::ReadFile(pieces + name).size(), 2u * 1024 * 1024) << name << ": rotated late";
}

TEST(ServerLog, AServerDyingAfterLineNIsQuotedInEntry3AndItsAlert) {
  wt::HttpStub stub;
  wt::LogSince log;
  const gt::GuardianFolder folder("serverlog dies");
  const std::string ini = folder.dir + kSettingsFileName;
  gt::SetKey(ini, kKeyServerLog, "1");
  // Three lines, then it exits: few enough for Wine's trace of the entry,
  // which cuts a long string short.
  wt::WriteFile(folder.dir + "CONDEBUG.TXT", "20 3");
  wt::SetAlertKeys(ini, stub.Url(), "通用");
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  const std::vector<gt::Launch> first = gt::WaitForLaunches(folder.dir, 1, 10000);
  ASSERT_EQ(first.size(), 1u);
  // The next server lives on.
  DeleteFileA((folder.dir + "CONDEBUG.TXT").c_str());
  ASSERT_EQ(gt::WaitForLaunches(folder.dir, 2, 10000).size(), 2u);

  const std::string lastLine = "pid=" + std::to_string(first[0].pid) + " n=3 控制台第3行";
  std::vector<wt::LoggedEvent> ended;
  ASSERT_TRUE(wt::WaitFor([&] { return !(ended = log.WithId(EventId::ServerRelaunched)).empty(); }, 60000));
  const std::string below = From(ended[0], 2);
  EXPECT_EQ(below.rfind("\r\nqconsole.log:\r\n", 0), 0u) << below;
  EXPECT_TRUE(Has(below, "pid=" + std::to_string(first[0].pid) + " n=1 控制台第1行")) << below;
  EXPECT_TRUE(Has(below, lastLine)) << below;
  EXPECT_FALSE(Has(below, " n=4 ")) << below;

  const std::vector<wt::HttpStub::Request> r = stub.WaitForRequests(1, 10000);
  ASSERT_EQ(r.size(), 1u);
  const std::string text = wt::BodyField(r[0], "text");
  EXPECT_TRUE(Has(text, "服务器最后的输出：\n")) << text;
  EXPECT_TRUE(Has(text, lastLine)) << text;

  // /Status keeps the last end's lines: -v shows them below the guardian's
  // line, the JSON carries them (in UTF-8; the ASCII part is the same).
  std::string com = wt::BinFolder() + "Zenthrop.com";
  com = '"' + com + '"';
  const wt::Captured verbose = wt::RunCaptured(com + " /Status -v", false);
  EXPECT_TRUE(Has(verbose.out, "\r\n    " + lastLine)) << verbose.out;
  const wt::Captured json = wt::RunCaptured(com + " /Status json", false);
  EXPECT_TRUE(Has(json.out, "\"last_lines\":[\"pid=" + std::to_string(first[0].pid) + " n=1 ")) << json.out;
}

TEST(ServerLog, RetentionDeletesOnlyWhatTheTableSays) {
  const gt::GuardianFolder folder("serverlog retention");
  const std::string ini = folder.dir + kSettingsFileName;
  gt::SetKey(ini, kKeyServerLog, "1");
  gt::SetKey(ini, kKeyLogKeepDays, "7");
  gt::SetKey(ini, kKeyGameLogKeepDays, "30");
  const std::string pieces = folder.dir + kRotatedFolderName + "\\";
  const std::string game = folder.dir + "cstrike\\";
  for (const std::string& f : {pieces, game, game + "logs\\", game + "addons\\", game + "addons\\amxmodx\\",
                               game + "addons\\amxmodx\\logs\\", game + "maps\\", game + "logs\\L0401000.log\\"})
    CreateDirectoryA(f.c_str(), nullptr);
  struct Row {
    std::string path;
    int daysAgo;
    bool deleted;
  } rows[] = {
      {pieces + "qconsole-20261201-000000.log", 8, true},
      {pieces + "qconsole-20261230-000000.log", 6, false},
      {pieces + "notes.txt", 90, false},
      {folder.dir + "qconsole.log", 90, false},  // the current log, old as it may be
      {game + "logs\\L0101000.log", 60, true},
      {game + "logs\\L0201000.log", 40, false},  // the newest of its folder
      {game + "logs\\L0301000.log.bak", 90, false},
      {game + "logs\\server.cfg", 90, false},
      {game + "logs\\L0401000.log\\L0101001.log", 90, false},  // below a folder of its own
      {game + "addons\\amxmodx\\logs\\L20260101.log", 60, true},
      {game + "addons\\amxmodx\\logs\\error_20260101.log", 60, true},
      {game + "addons\\amxmodx\\logs\\L20261231.log", 2, false},
      {game + "addons\\amxmodx\\logs\\admin.log", 90, false},
      {game + "maps\\L0101000.log", 90, false},
  };
  for (const Row& r : rows) {
    wt::WriteFile(r.path, "old\n");
    SetMTime(r.path, r.daysAgo);
  }
  SetMTime(game + "logs\\L0401000.log", 90);
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  ASSERT_EQ(gt::WaitForLaunches(folder.dir, 1, 10000).size(), 1u);
  // The pass comes at the first tick after the launch, on a thread of its
  // own: once all it deletes is gone, nothing else goes with it.
  EXPECT_TRUE(wt::WaitFor([&] {
    for (const Row& r : rows)
      if (r.deleted && wt::FileExists(r.path)) return false;
    return true;
  }, 60000));
  Sleep(500);
  for (const Row& r : rows) EXPECT_EQ(!wt::FileExists(r.path), r.deleted) << r.path;
  EXPECT_TRUE(GetFileAttributesA((game + "logs\\L0401000.log").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
}

// "-1" keeps every piece and says so; a change of the keys counts within
// seconds, not the next day; and past a total the oldest pieces go, by the
// sizes the platform lists.
TEST(ServerLog, AnUnreadableRetentionKeepsAllAChangeCountsAtOnceAndTheTotalTrimsTheOldest) {
  wt::LogSince log;
  const gt::GuardianFolder folder("serverlog unreadable");
  const std::string ini = folder.dir + kSettingsFileName;
  gt::SetKey(ini, kKeyServerLog, "1");
  gt::SetKey(ini, kKeyLogKeepDays, "-1");
  const std::string pieces = folder.dir + kRotatedFolderName + "\\";
  CreateDirectoryA(pieces.c_str(), nullptr);
  const std::string eleven = pieces + "qconsole-20261221-000000.log", nine = pieces + "qconsole-20261223-000000.log";
  const std::string older = pieces + "qconsole-20270101-000000.log", newer = pieces + "qconsole-20270102-000000.log";
  for (const auto& [path, days] : {std::pair{eleven, 11}, {nine, 9}}) {
    wt::WriteFile(path, "old\n");
    SetMTime(path, days);
  }
  for (const auto& [path, days] : {std::pair{older, 2}, {newer, 1}}) {
    wt::WriteFile(path, std::string(700 * 1024, 'x'));
    SetMTime(path, days);
  }
  ASSERT_TRUE(gt::InstallGuardian(folder.exe));
  ASSERT_EQ(gt::WaitForLaunches(folder.dir, 1, 10000).size(), 1u);
  std::vector<wt::LoggedEvent> told;
  ASSERT_TRUE(wt::WaitFor([&] { return !(told = log.WithId(EventId::LogRetentionUnreadable)).empty(); }, 10000));
  ASSERT_FALSE(told[0].strings.empty());
  EXPECT_EQ(told[0].strings[0], kKeyLogKeepDays);
  Sleep(1500);  // the first pass, planned with the entry, has had its time
  for (const std::string& path : {eleven, nine, older, newer}) EXPECT_TRUE(wt::FileExists(path)) << path;

  gt::SetKey(ini, kKeyLogKeepDays, "10");
  EXPECT_TRUE(wt::WaitFor([&] { return !wt::FileExists(eleven); }, 10000)) << "the change counts within seconds";
  EXPECT_TRUE(wt::FileExists(nine));
  gt::SetKey(ini, kKeyLogTotalMB, "1");
  EXPECT_TRUE(wt::WaitFor([&] { return !wt::FileExists(older); }, 10000)) << "past 1 MB: the oldest go";
  EXPECT_FALSE(wt::FileExists(nine)) << "older still";
  EXPECT_TRUE(wt::FileExists(newer));
  EXPECT_EQ(log.WithId(EventId::LogRetentionUnreadable).size(), 1u);
}

}  // namespace
