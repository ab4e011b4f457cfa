/*
 * Rules of the log upkeep checked as plain calls, with dates, sizes, folder listings and file
 * bytes passed in as values, so the times are fixed numbers. Rotation and the low-disk spell keep
 * state between calls: their steps run in order on one object, and an expectation there rests on
 * the calls before it. Retention, the folder total, the game folder and the log's tail are judged
 * from their arguments alone, so those rows can be moved or added freely. Text rows compare exact
 * bytes, because the lines come out in GBK whichever encoding they were read in.
 */
#include <gtest/gtest.h>

#include "serverlog/DiskSpace.h"
#include "serverlog/LogRetention.h"
#include "settings/ServerPort.h"
#include "serverlog/LogRotation.h"
#include "serverlog/LogTail.h"
#include "Utf8.h"

using namespace zn;

namespace {

constexpr uint64_t kMB = 1024 * 1024;

// The platform's conversion, by the C library's tables.
std::string ToGbk(std::string_view utf8) { return Iconv(utf8, "GBK", "UTF-8"); }

// The rows are one history, not separate cases. The first sets the day without being due; after
// that a size past the limit or a change of date makes a rotation due. With a 10 MB limit,
// 10485760 bytes is not due and 10485761 is.
TEST(LogRotation, PastTheSizeAtANewDayAndARefusedRenameTriedAgain) {
  struct Step {
    const char* what;
    int date;
    // No value means there is no log, 0 an empty one. Either uses up the new day: after the empty
    // look on 20270104, 300 bytes later that day are not due.
    std::optional<uint64_t> size;
    bool due;
    bool done;  // the rename succeeded
  } steps[] = {
      {"the first look is no new day", 20270101, 5 * kMB, false, false},
      {"at the limit is not past it", 20270101, 10 * kMB, false, false},
      {"past it", 20270101, 10 * kMB + 1, true, false},
      {"refused: still due", 20270101, 10 * kMB + 80, true, true},
      {"rotated: a new log", 20270101, 100, false, false},
      {"a new day, however small", 20270102, 100, true, false},
      {"refused: the day's rotation stays due", 20270102, 180, true, true},
      {"done for the day", 20270102, 20, false, false},
      {"a new day with no log: nothing to rotate", 20270103, std::nullopt, false, false},
      {"the log comes back the same day: not due", 20270103, 100, false, false},
      {"a new day with an empty log: nothing to rotate", 20270104, 0, false, false},
      {"that day is over for it", 20270104, 300, false, false},
  };
  LogRotation r;
  for (const Step& s : steps) {
    EXPECT_EQ(r.Due(s.date, s.size, 10 * kMB), s.due) << s.what;
    // Due alone does not settle a rotation; it stays due until Done is called. On 20270102 the log
    // of 100 bytes is refused, so 180 bytes are due again the same day although far below the
    // limit, and 20 bytes after Done are not.
    if (s.done) r.Done();
  }
}

TEST(LogRotation, PiecesAreNamedByTheirLocalTime) {
  EXPECT_EQ(RotatedName({2027, 1, 2, 3, 4, 5}), "qconsole-20270102-030405.log");
  EXPECT_TRUE(IsRotatedName("qconsole-20270102-030405.log"));
  // Case does not matter in the match, as it does not in Windows file names.
  EXPECT_TRUE(IsRotatedName("QCONSOLE-20270102-030405.LOG"));
  // The whole name has to match: these lack the stamp, are one digit short, have a letter among
  // the digits, or carry something after or before the pattern.
  for (const char* other : {"qconsole.log", "qconsole-20270102-03040.log", "qconsole-2027010a-030405.log",
                            "qconsole-20270102-030405.log.bak", "xqconsole-20270102-030405.log", ""})
    EXPECT_FALSE(IsRotatedName(other)) << other;
}

// An owner takes files by the shape of their names: a game log is L and seven digits, a plugin's
// is L or error_ and eight digits. For those two the newest match stays however old it is.
TEST(LogRetention, OnlyTheOwnersOldFilesGo) {
  // Times are in seconds. Seven days before now is 1799395200: a file of exactly that time is
  // kept, while the piece eight days old, at 1799308800, goes.
  const int64_t now = 1'800'000'000, day = 86400;
  struct Row {
    LogOwner owner;
    FolderEntry entry;
    bool deleted;
  } rows[] = {
      {LogOwner::Rotated, {"qconsole-20261201-000000.log", false, now - 8 * day}, true},
      {LogOwner::Rotated, {"qconsole-20261230-000000.log", false, now - 6 * day}, false},  // younger than 7 days
      {LogOwner::Rotated, {"qconsole-20261231-000000.log", false, now - 7 * day}, false},  // exactly 7: kept
      {LogOwner::Rotated, {"qconsole.log", false, now - 90 * day}, false},                 // the current log
      {LogOwner::Rotated, {"notes.txt", false, now - 90 * day}, false},
      {LogOwner::Rotated, {"qconsole-20260101-000000.log", true, now - 90 * day}, false},  // a folder of that name
      {LogOwner::Game, {"L0101000.log", false, now - 90 * day}, true},
      {LogOwner::Game, {"l1231007.LOG", false, now - 90 * day}, true},
      {LogOwner::Game, {"L0102001.log", false, now - 80 * day}, false},  // the newest: its writer may append to it
      {LogOwner::Game, {"L010100.log", false, now - 90 * day}, false},
      {LogOwner::Game, {"L20260101.log", false, now - 90 * day}, false},  // a plugin's name, not the game's
      {LogOwner::Game, {"server.cfg", false, now - 90 * day}, false},
      {LogOwner::Game, {"L0101000.log.txt", false, now - 90 * day}, false},
      {LogOwner::Plugins, {"L20260101.log", false, now - 90 * day}, true},
      {LogOwner::Plugins, {"error_20260101.log", false, now - 90 * day}, true},
      {LogOwner::Plugins, {"L20260301.log", false, now - 60 * day}, false},  // the newest
      {LogOwner::Plugins, {"admin.log", false, now - 90 * day}, false},
      {LogOwner::Plugins, {"error_2026010.log", false, now - 90 * day}, false},
      {LogOwner::Plugins, {"L20260102", true, now - 90 * day}, false},
  };
  // One owner's rows are judged together as one listing, since which file is the newest depends on
  // its neighbours. L0102001.log, 80 days old, stays because the other game logs are 90 days old;
  // a younger row added here would change that result.
  for (LogOwner owner : {LogOwner::Rotated, LogOwner::Game, LogOwner::Plugins}) {
    std::vector<FolderEntry> entries;
    for (const Row& r : rows)
      if (r.owner == owner) entries.push_back(r.entry);
    const std::vector<std::string> gone = Expired(entries, owner, 7, now);
    for (const Row& r : rows) {
      if (r.owner != owner) continue;
      // Rows are found again by name, so a name must not occur twice under one owner.
      const bool deleted = std::find(gone.begin(), gone.end(), r.entry.name) != gone.end();
      EXPECT_EQ(deleted, r.deleted) << r.entry.name;
    }
    // Zero switches the rule off. Taken as a number of days it would put the cutoff at now and
    // expire the old files.
    EXPECT_TRUE(Expired(entries, owner, 0, now).empty()) << "0 keeps all";
  }
}

// The newest pieces are kept while they fit in the total, then every older
// one goes; the newest is kept whatever its size.
TEST(LogRetention, PastTheTotalTheOldestPiecesGo) {
  const int64_t t = 1'800'000'000;
  // Takes an age in seconds, so a larger number is an older piece.
  const auto piece = [t](const char* name, int64_t age, uint64_t size) {
    return FolderEntry{name, false, t - age, size};
  };
  struct Case {
    const char* what;
    std::vector<FolderEntry> entries;
    uint64_t total;
    // Compared in order, not as a set: of two pieces that go, the newer is listed first.
    std::vector<std::string> gone;
  } cases[] = {
      {"within the total",
       {piece("qconsole-20270101-000000.log", 20, 3), piece("qconsole-20270102-000000.log", 10, 3)},
       6,
       {}},
      {"the oldest first",
       {piece("qconsole-20270101-000000.log", 30, 3), piece("qconsole-20270103-000000.log", 10, 3),
        piece("qconsole-20270102-000000.log", 20, 3)},
       7,
       {"qconsole-20270101-000000.log"}},
      {"an older small one goes too once one did not fit",
       {piece("qconsole-20270103-000000.log", 10, 5), piece("qconsole-20270102-000000.log", 20, 5),
        piece("qconsole-20270101-000000.log", 30, 1)},
       7,
       {"qconsole-20270102-000000.log", "qconsole-20270101-000000.log"}},
      {"the newest alone past the total is kept",
       {piece("qconsole-20270102-000000.log", 10, 9), piece("qconsole-20270101-000000.log", 20, 1)},
       5,
       {"qconsole-20270101-000000.log"}},
      {"a tie in time: the name says which is older",
       {piece("qconsole-20270101-000000.log", 10, 3), piece("qconsole-20270101-000001.log", 10, 3)},
       4,
       {"qconsole-20270101-000000.log"}},
      {"only the pieces count and go",
       {piece("qconsole.log", 99, 100), piece("notes.txt", 99, 100),
        FolderEntry{"qconsole-20260101-000000.log", true, 0, 0}, piece("qconsole-20270101-000000.log", 10, 3)},
       1,
       {}},
      {"0 keeps all",
       {piece("qconsole-20270101-000000.log", 10, 3), piece("qconsole-20270102-000000.log", 20, 3)},
       0,
       {}},
  };
  // Counting starts at the newest piece. With sizes 5, 5 and 1 and a total of 7, the first stays,
  // the second would make 10 and goes, and the third goes with it although 5 + 1 would fit. What
  // remains is thus an unbroken run of the latest logs.
  for (const Case& c : cases) EXPECT_EQ(OverTotal(c.entries, c.total), c.gone) << c.what;
  // In a pass, the days go first and the total counts what is left.
  const SweepPlan::Folder rotated{"C:\\srv\\ZNTP", LogOwner::Rotated, 7, 4};
  // The first piece is ten days old and goes by the seven-day rule. The other two make 6 against a
  // total of 4, so the older of them goes as well.
  const std::vector<FolderEntry> entries = {piece("qconsole-20261201-000000.log", 10 * 86400, 1),
                                            piece("qconsole-20270101-000000.log", 200, 3),
                                            piece("qconsole-20270102-000000.log", 100, 3)};
  // The total works on the listing without the expired piece; over the whole listing it would name
  // that piece a second time.
  EXPECT_EQ(ToDelete(entries, rotated, t),
            (std::vector<std::string>{"qconsole-20261201-000000.log", "qconsole-20270101-000000.log"}));
}

TEST(LogRetention, TheGameFolderAsTheServerTakesIt) {
  EXPECT_EQ(GameFolderOf("-game cstrike -port 27015"), "cstrike");
  // The switch is matched in any case, and the first of two counts.
  EXPECT_EQ(GameFolderOf("-port 27015 -GAME czero -game valve"), "czero");
  EXPECT_EQ(GameFolderOf("-port 27015 +map de_dust2"), "valve");
  // A switch with no value after it counts as absent, which gives the default folder.
  EXPECT_EQ(GameFolderOf("-game"), "valve");
  // A value that leads out of the server folder gives an empty name, not the default, so a caller
  // can tell a refusal from a missing switch.
  EXPECT_EQ(GameFolderOf("-game .."), "");
  EXPECT_EQ(GameFolderOf("-game ..\\windows"), "");
  EXPECT_EQ(GameFolderOf("-game C:\\x"), "");
}

TEST(LogTail, TheLastLinesWholeAndInOrder) {
  const std::string gbk = "\xB7\xFE\xCE\xF1\xC6\xF7";  // three double-byte characters
  struct Case {
    const char* what;
    std::string end;
    // False means the bytes begin somewhere inside the file, so the first line may be cut:
    // everything up to the first line break is dropped, and "ne" with it.
    bool fromStart;
    std::vector<std::string> lines;
  } cases[] = {
      {"an empty file", "", true, {}},
      {"a file shorter than the tail", "one\r\ntwo\n", true, {"one", "two"}},
      {"a last line without a line break", "one\ntwo", true, {"one", "two"}},
      {"blank lines are no lines", "\n\none\n\n", true, {"one"}},
      {"a piece from inside the file drops its first part", "ne\ntwo\nthree\n", false, {"two", "three"}},
      {"a cut inside a double-byte character", "\xCE\xF1\xC6\xF7\n" + gbk + "\n", false, {gbk}},
      {"a line longer than the piece, cut after a sure boundary",
       "\xF1" + gbk + " " + gbk, false, {gbk}},
      {"no sure boundary at all", "\xF1\xC6\xF7\xB7\xFE", false, {}},
      {"a last character cut short", "one\n" + gbk + "\xB7", true, {"one", gbk}},
      {"double-byte characters whose second byte is ASCII", "\x81\x40\x81\x5C\n", true, {"\x81\x40\x81\x5C"}},
      // Found by the fuzzer: a line of a carriage return and a broken character.
      {"a broken character after a carriage return", "o\r\n\r\xB7", true, {"o"}},
      {"a first byte whose second is none GBK has", "a\xB7\rb\n", true, {"a\rb"}},
  };
  // A piece without a line break can still be entered after a byte that cannot be half of a
  // character. The space is such a byte: GBK's second bytes start at 0x40 and a space is 0x20, so
  // reading begins behind it. Where no such byte exists nothing is returned, since the pairs could
  // be read one byte off.
  for (const Case& c : cases) EXPECT_EQ(TailLines(c.end, c.fromStart, ToGbk), c.lines) << c.what;
}

TEST(LogTail, AtMostTwentyLines) {
  std::string end;
  for (int i = 1; i <= 30; ++i) end += "line " + std::to_string(i) + "\n";
  const std::vector<std::string> lines = TailLines(end, true, ToGbk);
  // Stops the test on a wrong count, because front and back below need a vector that is not empty.
  ASSERT_EQ(lines.size(), kTailLines);
  EXPECT_EQ(lines.front(), "line 11");
  EXPECT_EQ(lines.back(), "line 30");
}

// A current client sends its player's name in UTF-8, the server's own texts
// may be GBK: each line is read in the encoding it is whole in.
TEST(LogTail, AUtf8LineIsReadAsUtf8AnyOtherAsGbk) {
  const std::string player = "\xE7\x8E\xA9\xE5\xAE\xB6";  // 玩家 in UTF-8
  const std::string playerGbk = "\xCD\xE6\xBC\xD2";
  const std::string zhongwenGbk = "\xD6\xD0\xCE\xC4";  // 中文 in GBK: D6 opens a UTF-8 pair D0 cannot end
  struct Case {
    const char* what;
    std::string line;
    // The expected bytes are GBK in either case: a UTF-8 line is converted, a GBK line is passed
    // on without its broken bytes. In "a\xE0\x80\xAF" the first two bytes after the letter form a
    // pair and the last has no partner, so it is left out.
    std::string read;
  } cases[] = {
      {"a player's name in UTF-8", "\"" + player + "<3><STEAM_0:1:2><>\" connected\r\n",
       "\"" + playerGbk + "<3><STEAM_0:1:2><>\" connected"},
      {"a GBK line", "say " + zhongwenGbk + "\n", "say " + zhongwenGbk},
      {"pure ASCII is both: as it is", "Map de_dust2\n", "Map de_dust2"},
      {"a UTF-8 character cut short at the end is left out", "hi " + player + "\xE5\xAE", "hi " + playerGbk},
      // GBK bytes that form valid UTF-8 cannot be told from it.
      {"GBK that happens to be UTF-8 is read as UTF-8", "\xE4\xB8\xAD\xE6\x96\x87\n", zhongwenGbk},
      // None of these is UTF-8, so the line is GBK, its broken pairs left out.
      {"an overlong pair", "a\xC0\xAF\n", "a\xC0\xAF"},
      {"an overlong triple", "a\xE0\x80\xAF\n", "a\xE0\x80"},
      {"a surrogate", "a\xED\xA0\x80\n", "a\xED\xA0\x80"},
      {"past U+10FFFF", "a\xF4\x90\x80\x80\n", "a\xF4\x90\x80\x80"},
      {"a stray continuation byte", "a\x80" + player + "\n", "a\x80" + player},  // as GBK pairs
      {"UTF-8 and GBK in one line: GBK", player + zhongwenGbk + "\n", player + zhongwenGbk},
  };
  for (const Case& c : cases) EXPECT_EQ(TailLines(c.line, true, ToGbk), std::vector<std::string>{c.read}) << c.what;

  // What the conversion is given: the whole UTF-8 text, an emoji included,
  // and nothing for ASCII.
  std::vector<std::string> given;
  // Stands in for the conversion and records its input. The text is copied, as a view need not
  // outlive the call.
  const auto keep = [&given](std::string_view utf8) {
    given.emplace_back(utf8);
    return std::string("x");
  };
  // The result is ignored; what matters is the single call, made without the carriage return and
  // line feed.
  TailLines("plain\n\xE4\xB8\xAD\xF0\x9F\x98\x80\r\n", true, keep);
  EXPECT_EQ(given, std::vector<std::string>{"\xE4\xB8\xAD\xF0\x9F\x98\x80"});
}

TEST(DiskSpace, LowBelowAGigabyteOrFivePercentWhicheverIsSmaller) {
  constexpr uint64_t GB = 1024ull * 1024 * 1024;
  // Five percent of 100 GB is 5 GB, so the gigabyte is the smaller; of 10 GB it is half a
  // gigabyte.
  EXPECT_EQ(LowDiskLimit(100 * GB), GB);
  EXPECT_EQ(LowDiskLimit(10 * GB), GB / 2);
  // Begins takes the free and the total bytes and is true just for the look that opens a spell, so
  // the calls below depend on their order.
  LowDiskSpell spell;
  EXPECT_FALSE(spell.Begins(2 * GB, 100 * GB));
  EXPECT_TRUE(spell.Begins(GB - 1, 100 * GB));
  EXPECT_FALSE(spell.Begins(GB / 2, 100 * GB)) << "one spell is told once";
  EXPECT_FALSE(spell.Begins(GB + 1, 100 * GB)) << "just above the limit: the spell goes on";
  EXPECT_FALSE(spell.Begins(GB - 1, 100 * GB));
  // The spell ends a tenth above the limit, not at it. Otherwise free space wavering around one
  // gigabyte would be told anew at each crossing.
  EXPECT_FALSE(spell.Begins(GB + GB / 10, 100 * GB)) << "a tenth above: over";
  EXPECT_TRUE(spell.Begins(GB - 1, 100 * GB)) << "a new spell";
  // A separate object, since the spell above is still open. The same free space that was low on
  // 100 GB is enough on 10 GB.
  LowDiskSpell small;
  EXPECT_FALSE(small.Begins(GB - 1, 10 * GB)) << "5 % of a small volume is the limit";
  EXPECT_TRUE(small.Begins(GB / 2 - 1, 10 * GB));
}

}  // namespace
