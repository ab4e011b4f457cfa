// The server log as the guardian holds it: its switch on the launch, its
// rotation and trimming on the tick, its last lines in the record of an end,
// and nothing at all while its keys are absent.
#include <gtest/gtest.h>

#include <algorithm>

#include "FakeEventSink.h"
#include "FakeGuardianHost.h"
#include "FakeLogFiles.h"
#include "FakeProcesses.h"
#include "record/EventRecord.h"
#include "guardian/Guardian.h"
#include "serverlog/ServerLog.h"

using namespace zn;

namespace {

const std::string kFolder = "C:\\srv";
const std::string kLog = kFolder + "\\qconsole.log";
const std::string kPieces = kFolder + "\\" + kRotatedFolderName;

struct ServerLogWatch : ::testing::Test {
  FakeProcesses procs;
  GuardianOnFakeHost g{procs};
  FakeLogFiles files;
  ServerLog log{files};
  FakeEventSink sink;
  uint64_t now = 5'000'000;
  EventRecorder rec{sink, [this] { return now; }};

  void SetUp() override {
    g.Set(kKeyServerPath, kFolder);
    g.Set(kKeyServerParams, "-game cstrike -port 27015");
    g.Set(kKeyStartServer, "1");
    g.Set(kKeyErrorDialogCheck, "0");
  }
  void Start() {
    g.AddLaunchExtra(log);
    g.AddWatch(log);
    g.AddSink(rec);
    g.Execute();
    g.terminated = false;
  }
  void Tick(uint64_t ms = 1000) {
    now += ms;
    files.seconds += static_cast<int64_t>(ms / 1000);
    g.Tick();
  }
  std::vector<EventEntry> WithId(uint32_t id) const {
    std::vector<EventEntry> out;
    for (const EventEntry& e : sink.entries)
      if (e.id == id) out.push_back(e);
    return out;
  }
};

TEST_F(ServerLogWatch, WithItsKeysAbsentNothingIsLookedAtAndTheLaunchIsAsBefore) {
  files.files[kLog] = {"an operator's own log\n", 0};
  files.space = ILogFiles::Space{1, 100};
  Start();
  for (int i = 0; i < 3; ++i) Tick();
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  Tick();
  EXPECT_EQ(procs.calls.at(0).commandLine, "\"C:\\srv\\HLDS.EXE\" -game cstrike -port 27015");
  EXPECT_EQ(files.sizeLooks + files.reads + files.lists + files.spaceLooks, 0);
  ASSERT_EQ(WithId(EventId::ServerRelaunched).size(), 1u);
  EXPECT_EQ(WithId(EventId::ServerRelaunched)[0].strings.back(), " ");
}

TEST_F(ServerLogWatch, AnEmptyServerFolderNamesNoFileAtTheDrivesRoot) {
  g.Set(kKeyServerPath, "");
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyGameLogKeepDays, "1");
  files.space = ILogFiles::Space{1, 100};
  Start();
  for (int i = 0; i < 3; ++i) Tick();
  Outcome end{.kind = Outcome::Relaunching};
  log.Amend(end);
  EXPECT_TRUE(end.lastLines.empty());
  EXPECT_EQ(files.sizeLooks + files.reads + files.lists + files.spaceLooks, 0);
}

TEST_F(ServerLogWatch, TheSwitchIsAddedOnceAndTheLastLinesGoBelowEntry3) {
  g.Set(kKeyServerLog, "1");
  Start();
  g.Set(kKeyServerParams, "-game cstrike -CONDEBUG");
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  files.files[kLog] = {"line 1\r\nline 2\r\n\xB7\xFE\xCE\xF1\xC6\xF7\r\n", 0};
  Tick();
  ASSERT_EQ(procs.calls.size(), 2u);
  EXPECT_EQ(procs.calls[0].commandLine, "\"C:\\srv\\HLDS.EXE\" -game cstrike -port 27015 -condebug");
  EXPECT_EQ(procs.calls[1].commandLine, "\"C:\\srv\\HLDS.EXE\" -game cstrike -CONDEBUG") << "held already";
  const std::vector<EventEntry> ended = WithId(EventId::ServerRelaunched);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].strings.back(), "\r\nqconsole.log:\r\nline 1\r\nline 2\r\n\xB7\xFE\xCE\xF1\xC6\xF7");
  EXPECT_EQ(files.reads, 1) << "read once, at the end";
}

// A current client's player name is UTF-8 in a log whose server speaks
// GBK: each line reaches the record in the program's code page.
TEST_F(ServerLogWatch, AUtf8LineOfTheLogIsQuotedAsTheTextItIs) {
  g.Set(kKeyServerLog, "1");
  Start();
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  files.files[kLog] = {"\"\xE7\x8E\xA9\xE5\xAE\xB6<2>\" say hi\r\n\xD6\xD0\xCE\xC4\r\n", 0};
  Tick();
  const std::vector<EventEntry> ended = WithId(EventId::ServerRelaunched);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].strings.back(), "\r\nqconsole.log:\r\n\"\xCD\xE6\xBC\xD2<2>\" say hi\r\n\xD6\xD0\xCE\xC4");
}

TEST_F(ServerLogWatch, AnOperatorsOwnSwitchIsQuotedTooButNothingIsRotated) {
  g.Set(kKeyServerParams, "-game cstrike -condebug");
  files.files[kLog] = {std::string(11 * 1024 * 1024, 'x') + "\nlast words\n", 0};
  Start();
  Tick();
  procs.EndProcess(ServerProcess.hProcess, 1, 61'000);
  Tick();
  EXPECT_TRUE(files.files.count(kLog));
  EXPECT_EQ(files.sizeLooks, 0);
  EXPECT_EQ(WithId(EventId::ServerRelaunched).at(0).strings.back(), "\r\nqconsole.log:\r\nlast words");
}

TEST_F(ServerLogWatch, RotatedPastTheSizeARefusedRenameTriedAgainNextTick) {
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyLogSizeMB, "1");
  Start();
  files.files[kLog] = {std::string(1024 * 1024 + 1, 'a'), files.seconds};
  files.busy.insert(kLog);
  files.now = {2027, 1, 2, 3, 4, 5};
  Tick();
  EXPECT_TRUE(files.files.count(kLog)) << "refused: left in place";
  files.busy.clear();
  files.now.second = 6;
  Tick();
  EXPECT_FALSE(files.files.count(kLog));
  EXPECT_TRUE(files.files.count(kPieces + "\\qconsole-20270102-030406.log"));
  const int looks = files.sizeLooks;
  Tick();
  EXPECT_EQ(files.sizeLooks - looks, 1) << "one look at the size a tick";
}

TEST_F(ServerLogWatch, RotatedAtTheFirstTickOfANewDay) {
  g.Set(kKeyServerLog, "1");
  files.files[kLog] = {"yesterday\n", files.seconds};
  files.now = {2027, 1, 1, 23, 59, 59};
  Start();
  Tick();
  EXPECT_TRUE(files.files.count(kLog));
  files.now = {2027, 1, 2, 0, 0, 0};
  Tick();
  EXPECT_FALSE(files.files.count(kLog));
  EXPECT_EQ(files.files.at(kPieces + "\\qconsole-20270102-000000.log").bytes, "yesterday\n");
}

TEST_F(ServerLogWatch, ExpiredLogsGoAtTheFirstTickAndOnceADayOnlyAsTheTableSays) {
  const int64_t day = 86400, t = files.seconds;
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyGameLogKeepDays, "30");
  const std::string game = kFolder + "\\cstrike";
  files.folders = {game + "\\addons", game + "\\addons\\amxmodx", game + "\\addons\\amxmodx\\logs\\L20260101.log"};
  files.files = {
      {kPieces + "\\qconsole-20261201-000000.log", {"", t - 8 * day}},
      {kPieces + "\\qconsole-20261230-000000.log", {"", t - 6 * day}},
      {kPieces + "\\keep.txt", {"", t - 90 * day}},
      {kLog, {"now\n", t}},
      {game + "\\logs\\L0101000.log", {"", t - 60 * day}},
      {game + "\\logs\\L0201000.log", {"", t - 40 * day}},  // the newest of its folder
      {game + "\\logs\\server.cfg", {"", t - 90 * day}},
      {game + "\\addons\\amxmodx\\logs\\error_20260101.log", {"", t - 60 * day}},
      {game + "\\addons\\amxmodx\\logs\\L20260102.log", {"", t - 59 * day}},
      {game + "\\addons\\amxmodx\\logs\\L20260301.log", {"", t - 1 * day}},
      {game + "\\addons\\amxmodx\\logs\\admin.log", {"", t - 90 * day}},
      {game + "\\maps\\L0101000.log", {"", t - 90 * day}},  // not a folder the table names
  };
  Start();
  EXPECT_EQ(files.lists, 0) << "nothing before the first launch";
  Tick();
  std::sort(files.deleted.begin(), files.deleted.end());
  EXPECT_EQ(files.deleted, (std::vector<std::string>{kPieces + "\\qconsole-20261201-000000.log",
                                                      game + "\\addons\\amxmodx\\logs\\L20260102.log",
                                                      game + "\\addons\\amxmodx\\logs\\error_20260101.log",
                                                      game + "\\logs\\L0101000.log"}));
  const int lists = files.lists;
  Tick();
  EXPECT_EQ(files.lists, lists) << "not again the same day";
  files.now.day += 1;
  files.files[kPieces + "\\qconsole-20261225-000000.log"] = {"", t - 8 * day};
  Tick();
  EXPECT_EQ(files.deleted.back(), kPieces + "\\qconsole-20261225-000000.log");
  EXPECT_TRUE(files.files.count(kPieces + "\\keep.txt"));
}

// "-1" or a word is no number of days: it keeps everything rather than
// falling back to a default that deletes what the operator meant to keep,
// and says so once; and a change of the keys counts at the next tick.
TEST_F(ServerLogWatch, AnUnreadableRetentionKeepsEverythingAndAChangeCountsAtTheNextTick) {
  const int64_t day = 86400, t = files.seconds;
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyLogKeepDays, "-1");
  const std::string older = kPieces + "\\qconsole-20261221-000000.log";
  const std::string old = kPieces + "\\qconsole-20261222-000000.log";
  files.files = {{older, {"", t - 11 * day}}, {old, {"", t - 9 * day}}};
  Start();
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(files.deleted.empty()) << "-1 keeps everything";
  std::vector<EventEntry> told = WithId(EventId::LogRetentionUnreadable);
  ASSERT_EQ(told.size(), 1u) << "once, not every tick";
  EXPECT_EQ(told[0].type, EventType::Warning);
  EXPECT_EQ(told[0].strings, std::vector<std::string>{kKeyLogKeepDays});

  g.Set(kKeyLogKeepDays, "abc");
  g.Set(kKeyLogTotalMB, "lots");
  Tick();
  EXPECT_TRUE(files.deleted.empty()) << "a word keeps everything";
  told = WithId(EventId::LogRetentionUnreadable);
  ASSERT_EQ(told.size(), 2u) << "a second key unreadable is news";
  EXPECT_EQ(told[1].strings, std::vector<std::string>{std::string(kKeyLogKeepDays) + "、" + kKeyLogTotalMB});

  g.Set(kKeyLogKeepDays, "30");
  g.Set(kKeyLogTotalMB, "");
  Tick();
  EXPECT_TRUE(files.deleted.empty()) << "within thirty days";
  g.Set(kKeyLogKeepDays, "10");
  Tick();
  EXPECT_EQ(files.deleted, std::vector<std::string>{older}) << "the change counts at the next tick, not the next day";
  EXPECT_EQ(WithId(EventId::LogRetentionUnreadable).size(), 2u);
}

// A chatty server's pieces within a day's limit still fill a small disk:
// the folder has a total, the oldest pieces going first, the current log
// never.
TEST_F(ServerLogWatch, PiecesPastTheirTotalGoOldestFirstAtTheRotationThatMadeThem) {
  const int64_t t = files.seconds;
  const std::string piece(400 * 1024, 'p');
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyLogSizeMB, "1");
  g.Set(kKeyLogTotalMB, "1");
  const std::string a = kPieces + "\\qconsole-20270101-010000.log", b = kPieces + "\\qconsole-20270101-020000.log";
  files.files = {{a, {piece, t - 7200}}, {b, {piece, t - 3600}}, {kLog, {"small\n", t}}};
  Start();
  Tick();
  EXPECT_TRUE(files.deleted.empty()) << "800 KB of 1 MB";
  files.files[kLog] = {std::string(1024 * 1024 + 1, 'c'), files.seconds};
  files.now = {2027, 1, 2, 3, 4, 5};
  Tick();
  EXPECT_FALSE(files.files.count(kLog));
  EXPECT_EQ(files.deleted, (std::vector<std::string>{b, a})) << "past the total: both older pieces, at once";
  files.files[kLog] = {std::string(5 * 1024 * 1024, 'c'), files.seconds};
  files.holder.clear();
  files.busy.insert(kLog);
  Tick();
  EXPECT_TRUE(files.files.count(kLog)) << "the current log is never deleted, whatever its size";
}

// The disk figure and the low-disk entry are the status endpoint's and the
// alerts' as much as the log's.
TEST_F(ServerLogWatch, TheVolumeIsMeasuredForTheStatusEndpointOrTheAlertsWithoutALogKey) {
  constexpr uint64_t GB = 1024ull * 1024 * 1024;
  files.space = ILogFiles::Space{GB / 2, 100 * GB};
  struct Row {
    const char* key;
    const char* value;
  } rows[] = {{kKeyStatusPort, "9601"}, {kKeyAlertAddress, "https://example.invalid/hook"}};
  for (const Row& r : rows) {
    FakeProcesses p;
    GuardianOnFakeHost host{p};
    FakeLogFiles f;
    f.space = files.space;
    ServerLog watch{f};
    FakeEventSink events;
    EventRecorder record{events, [this] { return now; }};
    host.Set(kKeyServerPath, kFolder);
    host.Set(kKeyStartServer, "1");
    host.Set(kKeyErrorDialogCheck, "0");
    host.Set(r.key, r.value);
    host.AddWatch(watch);
    host.AddSink(record);
    host.Execute();
    host.terminated = false;
    host.Tick();
    host.Tick();  // what a look found is told at the next
    EXPECT_EQ(f.spaceLooks, 1) << r.key;
    int low = 0;
    for (const EventEntry& e : events.entries) low += e.id == EventId::DiskLow;
    EXPECT_EQ(low, 1) << r.key;
    EXPECT_TRUE(f.plans.empty() && f.lists == 0) << "nothing of the logs: " << r.key;
  }
}

// The piece that holds all of a day is named after that day, not after the
// midnight that rotated it.
TEST_F(ServerLogWatch, APieceIsNamedAfterItsFirstLine) {
  struct Step {
    const char* what;
    std::string bytes;
    LogTime made;  // the log's making time, as the platform gives it
    LogTime rotatedAt;
    std::string name;
  } steps[] = {
      {"made at its first line", "the fourth\n", {2027, 1, 4, 0, 0, 7}, {2027, 1, 5, 0, 0, 0},
       "qconsole-20270104-000007.log"},
      // The server makes its log again at once, under the name just
      // renamed: the file system may give it the old one's making time.
      {"never before the rotation that began it", "the fifth\n", {2027, 1, 4, 0, 0, 7}, {2027, 1, 6, 0, 0, 0},
       "qconsole-20270105-000000.log"},
      {"a piece of that name already there: the rotation's own time", "the sixth\n", {2027, 1, 5, 0, 0, 0},
       {2027, 1, 7, 0, 0, 1}, "qconsole-20270107-000001.log"},
  };
  g.Set(kKeyServerLog, "1");
  files.files[kPieces + "\\qconsole-20270106-000000.log"] = {"kept\n", files.seconds};
  files.now = {2027, 1, 4, 23, 59, 59};
  Start();
  Tick();
  for (const Step& s : steps) {
    files.files[kLog] = {s.bytes, files.seconds, s.made};
    files.now = s.rotatedAt;
    Tick();
    ASSERT_TRUE(files.files.count(kPieces + "\\" + s.name)) << s.what;
    EXPECT_EQ(files.files.at(kPieces + "\\" + s.name).bytes, s.bytes) << s.what;
  }
  EXPECT_EQ(files.files.at(kPieces + "\\qconsole-20270106-000000.log").bytes, "kept\n");
}

// A program that holds the log without delete sharing stops every
// rotation while it keeps it open: told once the refusal has lasted ten
// minutes, naming the holder, once a spell.
TEST_F(ServerLogWatch, ARotationRefusedForTenMinutesIsToldOnceASpell) {
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyLogSizeMB, "1");
  files.holder = "powershell.exe (pid 4242)";
  Start();
  files.files[kLog] = {std::string(1024 * 1024 + 1, 'a'), files.seconds};
  files.busy.insert(kLog);
  for (int i = 0; i < 599; ++i) Tick();
  EXPECT_TRUE(WithId(EventId::LogRotationHeld).empty()) << "within the bound: a writer's moment";
  EXPECT_EQ(files.holderLooks, 0) << "the holder asked for only once it is told";
  for (int i = 0; i < 300; ++i) Tick();
  std::vector<EventEntry> held = WithId(EventId::LogRotationHeld);
  ASSERT_EQ(held.size(), 1u) << "once a spell";
  EXPECT_EQ(held[0].type, EventType::Warning);
  ASSERT_EQ(held[0].strings.size(), 4u);
  EXPECT_EQ(held[0].strings[0], kLog);
  EXPECT_EQ(held[0].strings[1], "10");
  EXPECT_EQ(held[0].strings[2], "powershell.exe (pid 4242)");
  files.busy.clear();
  Tick();
  EXPECT_FALSE(files.files.count(kLog)) << "let go: rotated";
  files.files[kLog] = {std::string(1024 * 1024 + 1, 'b'), files.seconds};
  files.busy.insert(kLog);
  files.holder.clear();
  for (int i = 0; i < 601; ++i) Tick();
  held = WithId(EventId::LogRotationHeld);
  ASSERT_EQ(held.size(), 2u) << "a new spell";
  EXPECT_EQ(held[1].strings[2], "-") << "a holder the platform cannot name";
}

// Years of logs are tens of thousands of deletions: the first launch waits
// for none of it, the tick only plans the pass and hands it on, and a pass
// due while the last is still under way is skipped.
TEST_F(ServerLogWatch, TheFirstLaunchWaitsForNoPassAndTheTickOnlyHandsItOn) {
  const int64_t day = 86400, t = files.seconds;
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyGameLogKeepDays, "30");
  files.space = ILogFiles::Space{1ull << 40, 1ull << 41};
  for (int i = 0; i < 3; ++i)
    files.files[kPieces + "\\qconsole-202611" + std::to_string(10 + i) + "-000000.log"] = {"", t - 40 * day};
  files.holdSweeps = true;
  Start();
  ASSERT_EQ(procs.calls.size(), 1u);
  EXPECT_TRUE(files.plans.empty()) << "no pass in the body's first look";
  EXPECT_EQ(files.lists + files.spaceLooks, 0);
  Tick();
  ASSERT_EQ(files.plans.size(), 1u);
  const SweepPlan& plan = files.plans[0];
  ASSERT_EQ(plan.folders.size(), 2u);
  EXPECT_EQ(plan.folders[0].path, kPieces);
  EXPECT_EQ(plan.folders[0].owner, LogOwner::Rotated);
  EXPECT_EQ(plan.folders[0].keepDays, 7);
  EXPECT_EQ(plan.folders[1].path, kFolder + "\\cstrike\\logs");
  EXPECT_EQ(plan.folders[1].owner, LogOwner::Game);
  EXPECT_EQ(plan.folders[1].keepDays, 30);
  EXPECT_EQ(plan.plugins, kFolder + "\\cstrike\\addons");
  EXPECT_EQ(plan.pluginKeepDays, 30);
  EXPECT_EQ(plan.now, files.seconds);
  EXPECT_EQ(plan.root, kFolder) << "every folder is walked to from the server folder";
  EXPECT_EQ(files.lists, 0) << "the tick lists nothing itself";
  EXPECT_TRUE(files.deleted.empty());
  EXPECT_EQ(files.spaceLooks, 1) << "the disk from the first tick";
  files.now.day += 1;
  Tick();
  EXPECT_EQ(files.plans.size(), 2u) << "due again, refused: the last is under way";
  files.RunSweeps();
  EXPECT_EQ(files.deleted.size(), 3u);
  Tick();
  EXPECT_EQ(files.plans.size(), 2u) << "skipped for that day, not asked again every tick";
  files.now.day += 1;
  Tick();
  EXPECT_EQ(files.plans.size(), 3u);
  EXPECT_EQ(files.heldPlans.size(), 1u) << "the next day's pass";
}

TEST_F(ServerLogWatch, APassUnderWayEndsWithTheGuardian) {
  g.Set(kKeyServerLog, "1");
  const int ends = files.sweepEnds;
  Start();  // the fake host's body stops at once after its launch
  EXPECT_EQ(files.sweepEnds - ends, 1);
}

// A junction or symbolic link in the server folder may point anywhere, and
// the pass deletes as the service's account: none is walked into, and a
// folder of the table that is itself one, or has one on its way, is not
// trimmed, and is recorded as refused.
TEST_F(ServerLogWatch, NoLinkIsFollowed) {
  const int64_t day = 86400, t = files.seconds;
  g.Set(kKeyServerLog, "1");
  g.Set(kKeyGameLogKeepDays, "30");
  const std::string game = kFolder + "\\cstrike", addons = game + "\\addons";
  const std::string rotated = kPieces + "\\qconsole-20261201-000000.log";
  const std::string gameLog = game + "\\logs\\L0101000.log";
  const std::string plugin = addons + "\\amxmodx\\logs\\L20260101.log";
  const std::string linked = addons + "\\elsewhere\\logs\\L20260101.log";
  const struct Row {
    const char* what;
    std::string link;
    std::vector<std::string> deleted;
    std::string refused;  // the entry's path; empty: none
  } rows[] = {
      {"no link but the plugin's", addons + "\\elsewhere", {rotated, gameLog, plugin}, ""},
      {"the rotated logs' folder a link", kPieces, {gameLog, plugin}, kPieces},
      {"the game's logs a link", game + "\\logs", {rotated, plugin}, game + "\\logs"},
      {"addons a link", addons, {rotated, gameLog}, addons},
      {"a plugin's logs a link", addons + "\\amxmodx\\logs", {rotated, gameLog}, addons + "\\amxmodx\\logs"},
      {"the game folder a link", game, {rotated}, game + "\\logs"},
  };
  Start();
  for (const Row& r : rows) {
    files.folders = {addons, addons + "\\amxmodx", addons + "\\elsewhere", r.link};
    files.links = {addons + "\\elsewhere", r.link};
    files.files.clear();
    for (const std::string& path : {rotated, gameLog, plugin, linked}) files.files[path] = {"", t - 60 * day};
    // The newest of a game or plugin folder is kept: each has a younger one.
    files.files[game + "\\logs\\L1201000.log"] = {"", t};
    files.files[addons + "\\amxmodx\\logs\\L20261201.log"] = {"", t};
    files.files[addons + "\\elsewhere\\logs\\L20261201.log"] = {"", t};
    files.deleted.clear();
    files.now.day += 1;
    const size_t entries = WithId(EventId::LogSweepRefused).size();
    Tick(24 * 3600 * 1000);  // a day later, as the passes come: no entry held back as a repeat
    Tick();  // the pass's refusals are told from the tick after it
    const std::vector<EventEntry> told = WithId(EventId::LogSweepRefused);
    if (r.refused.empty()) {
      EXPECT_EQ(told.size(), entries) << r.what;
    } else {
      ASSERT_GT(told.size(), entries) << r.what;
      EXPECT_EQ(told[entries].strings, (std::vector<std::string>{r.refused, "link"})) << r.what;
    }
    std::vector<std::string> deleted = files.deleted, want = r.deleted;
    std::sort(deleted.begin(), deleted.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(deleted, want) << r.what;
  }
}

TEST_F(ServerLogWatch, TheFreeSpaceIsAFigureAndALowSpellOneEntry) {
  constexpr uint64_t GB = 1024ull * 1024 * 1024;
  g.Set(kKeyServerLog, "1");
  files.space = ILogFiles::Space{GB / 2, 100 * GB};
  Start();
  for (int i = 0; i < 200; ++i) Tick();  // past three minutes
  const std::vector<EventEntry> low = WithId(EventId::DiskLow);
  ASSERT_EQ(low.size(), 1u);
  EXPECT_EQ(low[0].strings, (std::vector<std::string>{kFolder, "512.0 MB", "100.0 GB"}));
  EXPECT_EQ(files.spaceLooks, 4) << "at the start, then once a minute";
}

// A hang's end is quoted at the termination and its relaunch from one read;
// a scheduled restart's or a switch-off's end is the guardian's own choice
// and quotes nothing.
TEST_F(ServerLogWatch, EachEndReadsOnceAndTheGuardiansOwnEndsReadNothing) {
  g.Set(kKeyServerLog, "1");
  files.files[kLog] = {"hung here\n", files.seconds};
  Start();
  const uint32_t pid = ServerProcess.dwProcessId;
  Outcome hung{.kind = Outcome::NotAnswering, .pid = pid};
  log.Amend(hung);
  Outcome relaunch{.kind = Outcome::Relaunching, .pid = pid};
  log.Amend(relaunch);
  EXPECT_EQ(hung.lastLines, (std::vector<std::string>{"hung here"}));
  EXPECT_EQ(relaunch.lastLines, hung.lastLines);
  EXPECT_EQ(files.reads, 1);
  for (Outcome::Kind kind : {Outcome::ScheduledRestart, Outcome::SwitchedOff}) {
    Outcome chosen{.kind = kind, .pid = pid + 4};
    log.Amend(chosen);
    Outcome after{.kind = Outcome::Relaunching, .pid = pid + 4};
    log.Amend(after);
    EXPECT_TRUE(chosen.lastLines.empty());
    EXPECT_TRUE(after.lastLines.empty()) << kind;
  }
  EXPECT_EQ(files.reads, 1);
}

// Every end a watch or the guardian causes, and the server's own: the
// guardian's own choices (a switch-off, a scheduled restart, the update's
// planned end) quote nothing, a fault a watch found (a hang, an error box,
// a new build that does not answer) quotes the lines at its termination,
// and its relaunch quotes the same without reading again.
TEST_F(ServerLogWatch, WhichEndsQuoteTheLastLines) {
  g.Set(kKeyServerLog, "1");
  files.files[kLog] = {"last words\n", files.seconds};
  Start();
  const struct Row {
    Outcome::Kind kind;
    bool quoted;
  } rows[] = {
      {Outcome::NotAnswering, true},  {Outcome::HeldUpByDialog, true}, {Outcome::UpdateNotAnswering, true},
      {Outcome::SwitchedOff, false},  {Outcome::ScheduledRestart, false}, {Outcome::UpdateEnding, false},
  };
  const std::vector<std::string> lines{"last words"};
  uint32_t pid = 100;
  for (const Row& r : rows) {
    Outcome launched{.kind = Outcome::Launched, .pid = ++pid};
    log.Amend(launched);
    const int reads = files.reads;
    Outcome end{.kind = r.kind, .pid = pid};
    log.Amend(end);
    Outcome relaunch{.kind = Outcome::Relaunching, .pid = pid};
    log.Amend(relaunch);
    EXPECT_EQ(end.lastLines, r.quoted ? lines : std::vector<std::string>{}) << r.kind;
    EXPECT_EQ(relaunch.lastLines, end.lastLines) << r.kind;
    EXPECT_EQ(files.reads - reads, r.quoted ? 1 : 0) << r.kind;
  }
  Outcome launched{.kind = Outcome::Launched, .pid = ++pid};
  log.Amend(launched);
  Outcome byItself{.kind = Outcome::Relaunching, .pid = pid};
  log.Amend(byItself);
  EXPECT_EQ(byItself.lastLines, lines) << "ended by itself";
}

}  // namespace

namespace {

// After the extras before it: the console's switches keep their place and
// the server log's comes last; a command line holding it gets none.
TEST(ServerLogLaunch, TheSwitchFollowsWhatTheExtrasBeforeItAdded) {
  FakeLogFiles files;
  ServerLog log{files};
  sServerCFG s;
  s.ServerLog.Enabled = true;
  struct Row {
    std::string before, after;
  } rows[] = {
      {"\"C:\\srv\\HLDS.EXE\" -game cstrike -console -HFILE 420 -HPARENT 424 -HCHILD 428",
       "\"C:\\srv\\HLDS.EXE\" -game cstrike -console -HFILE 420 -HPARENT 424 -HCHILD 428 -condebug"},
      {"\"C:\\srv\\HLDS.EXE\" -CondeBug -game cstrike", "\"C:\\srv\\HLDS.EXE\" -CondeBug -game cstrike"},
      {"\"C:\\srv\\HLDS.EXE\" +condebug", "\"C:\\srv\\HLDS.EXE\" +condebug -condebug"},
  };
  for (const Row& r : rows) {
    TCreateProcessCall call;
    call.commandLine = r.before;
    log.Prepare(call, s);
    EXPECT_EQ(call.commandLine, r.after);
  }
  s.ServerLog.Enabled = false;
  TCreateProcessCall call;
  call.commandLine = rows[0].before;
  log.Prepare(call, s);
  EXPECT_EQ(call.commandLine, rows[0].before) << "the key off: the call as built";
}

}  // namespace
