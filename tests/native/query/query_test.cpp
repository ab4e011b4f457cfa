// The query reply parser, as one table of datagram sequences: what each
// datagram proves, and which request the exchange sends afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "query/Query.h"

using namespace zn;

namespace {

std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

const std::string kHeader = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
const std::string kPlainRequest = kHeader + "TSource Engine Query" + std::string(1, '\0');

std::string Challenge(int a, int b, int c, int d) { return kHeader + "A" + Bytes({a, b, c, d}); }
std::string Str(const char* s) { return std::string(s) + '\0'; }

// What a Source server sends: protocol, four strings, id, players, max,
// bots, type, environment, visibility, VAC, then version and extra data.
const std::string kSourceInfo = kHeader + "I" + Bytes({48}) + Str("srv") + Str("de_dust2") + Str("cstrike") +
                                Str("Counter-Strike") + Bytes({10, 0, 0, 12, 0, 'd', 'w', 0, 0}) +
                                Str("1.1.2.7/Stdio") + Bytes({0x80, 0x87, 0x69});
// The older form: address, name, map, folder, game, players, max,
// protocol, type, environment, visibility, mod flag, VAC, bots.
const std::string kGoldSrcInfo = kHeader + "m" + Str("127.0.0.1:27015") + Str("srv") + Str("de_dust2") +
                                 Str("cstrike") + Str("Counter-Strike") + Bytes({0, 12, 47, 'D', 'W', 0, 0, 0, 0});
// One part of a reply too long for one datagram (Source form: id, total, number, size).
const std::string kSplit = Bytes({0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0xE0, 0x04}) + kHeader + "I" + "...";

struct Row {
  const char* name;
  std::vector<std::string> datagrams;
  std::vector<bool> alive;  // per datagram
  std::string requestAfter;
};

std::vector<Row> Rows() {
  std::vector<Row> rows = {
      {"challenge then I",
       {Challenge(0x12, 0x34, 0x56, 0x78), kSourceInfo},
       {false, true},
       kPlainRequest + Bytes({0x12, 0x34, 0x56, 0x78})},
      {"m only", {kGoldSrcInfo}, {true}, kPlainRequest},
      {"m then I", {kGoldSrcInfo, kSourceInfo}, {true, true}, kPlainRequest},
      {"split packet", {kSplit}, {true}, kPlainRequest},
      {"a new challenge replaces the old one",
       {Challenge(1, 2, 3, 4), Challenge(0xFF, 0, 0xFE, 0)},
       {false, false},
       kPlainRequest + Bytes({0xFF, 0, 0xFE, 0})},
      {"truncated",
       {"", kHeader, kHeader + "I", kHeader.substr(0, 3) + "I", kHeader + "A" + Bytes({1, 2, 3}),
        kSplit.substr(0, 9), kSourceInfo.substr(0, 6), kSourceInfo.substr(0, kSourceInfo.find("cstrike")),
        // every string there, one fixed byte short
        kSourceInfo.substr(0, kSourceInfo.find("Counter-Strike") + 15 + 8),
        kGoldSrcInfo.substr(0, kGoldSrcInfo.size() - 3), kGoldSrcInfo.substr(0, 20)},
       std::vector<bool>(11, false),
       kPlainRequest},
      {"garbage",
       {"hello world", Bytes({0xFF, 0xFF, 0xFF, 0xFE, 'I'}) + kSourceInfo.substr(5),
        kHeader + "X" + kSourceInfo.substr(5), kHeader + "A" + Bytes({1, 2, 3, 4, 5}),  // a challenge too long
        kHeader + "I" + std::string(2000, 'x'),                                         // no string ends
        kHeader + "m" + Str("127.0.0.1:27015") + Bytes({1, 2, 3, 4, 5, 6, 7, 8}),      // one string of five
        kPlainRequest, std::string(9, '\xFF'), Bytes({0xFE, 0xFF, 0xFF, 0xFF})},
       std::vector<bool>(9, false),
       kPlainRequest},
  };
  // A server that answers every request with a fresh challenge and never
  // with its info: the exchange keeps 4 bytes, never calls it alive, and each
  // datagram is taken in one step.
  Row endless{"endless stream of challenges", {}, {}, ""};
  const int n = 100000;
  for (int i = 0; i < n; ++i) endless.datagrams.push_back(Challenge(i & 0xFF, (i >> 8) & 0xFF, i >> 16, 7));
  endless.alive.assign(n, false);
  endless.requestAfter = kPlainRequest + Bytes({(n - 1) & 0xFF, ((n - 1) >> 8) & 0xFF, (n - 1) >> 16, 7});
  rows.push_back(std::move(endless));
  return rows;
}

TEST(QueryReply, Table) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(row.datagrams.size(), row.alive.size());
    InfoQuery q;
    EXPECT_EQ(q.Request(), kPlainRequest);
    for (size_t i = 0; i < row.datagrams.size(); ++i) {
      ASSERT_EQ(q.Take(row.datagrams[i]), row.alive[i]) << "datagram " << i;
      EXPECT_LE(q.Request().size(), kPlainRequest.size() + 4);
    }
    EXPECT_EQ(q.Request(), row.requestAfter);
  }
}

// Who is on: 'I' gives players and bots; 'm' gives its players and, after
// the mod's fields when it has them, its bots, which older servers leave off.
TEST(QueryReply, PlayerCounts) {
  const std::string goldSrcHead = kHeader + "m" + Str("127.0.0.1:27015") + Str("srv") + Str("de_dust2") +
                                  Str("cstrike") + Str("Counter-Strike");
  const std::string modInfo = Str("http://mod") + Str("http://dl") + Bytes({0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0});
  const std::string source =
      kHeader + "I" + Bytes({48}) + Str("srv") + Str("de_dust2") + Str("cstrike") + Str("Counter-Strike");
  struct Row {
    const char* name;
    std::string datagram;
    std::optional<PlayerCounts> counts;
    int humans;
  };
  const Row rows[] = {
      {"I", source + Bytes({10, 0, 7, 12, 3, 'd', 'w', 0, 0}), PlayerCounts{7, 3}, 4},
      {"I bots only", source + Bytes({10, 0, 5, 12, 5, 'd', 'w', 0, 0}), PlayerCounts{5, 5}, 0},
      {"I more bots than players", source + Bytes({10, 0, 1, 12, 9, 'd', 'w', 0, 0}), PlayerCounts{1, 9}, 0},
      {"I full", source + Bytes({10, 0, 255, 255, 0, 'd', 'w', 0, 0}), PlayerCounts{255, 0}, 255},
      {"m without mod", goldSrcHead + Bytes({6, 12, 47, 'D', 'W', 0, 0, 0, 2}), PlayerCounts{6, 2}, 4},
      {"m with mod", goldSrcHead + Bytes({6, 12, 47, 'D', 'W', 0, 1}) + modInfo + Bytes({1, 6}), PlayerCounts{6, 6},
       0},
      {"m without VAC and bots", goldSrcHead + Bytes({3, 12, 47, 'D', 'W', 0, 0}), PlayerCounts{3, 0}, 3},
      {"m mod fields cut short", goldSrcHead + Bytes({3, 12, 47, 'D', 'W', 0, 1}) + modInfo.substr(0, 14),
       PlayerCounts{3, 0}, 3},
      {"m with mod, no bots", goldSrcHead + Bytes({3, 12, 47, 'D', 'W', 0, 1}) + modInfo + Bytes({1}),
       PlayerCounts{3, 0}, 3},
      {"split part", kSplit, std::nullopt, 0},
      {"challenge", Challenge(1, 2, 3, 4), std::nullopt, 0},
      {"I one byte short", source + Bytes({10, 0, 7, 12, 3, 'd', 'w', 0}), std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QueryReply r = ParseQueryReply(row.datagram);
    EXPECT_EQ(r.counts, row.counts);
    if (r.counts) {
      EXPECT_EQ(r.kind, ReplyKind::Alive);
      EXPECT_EQ(r.counts->Humans(), row.humans);
    }
    InfoQuery q;
    q.Take(row.datagram);
    EXPECT_EQ(q.LastCounts(), row.counts);
  }
  // The counts are the last datagram's: a part after an info reply carries none.
  InfoQuery q;
  q.Take(source + Bytes({10, 0, 7, 12, 3, 'd', 'w', 0, 0}));
  q.Take(kSplit);
  EXPECT_EQ(q.LastCounts(), std::nullopt);
}

TEST(QueryReply, RequestBytes) {
  EXPECT_EQ(BuildInfoRequest(), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x54}) + "Source Engine Query" + Bytes({0}));
  EXPECT_EQ(BuildInfoRequest(QueryChallenge{0, 0xFF, 0x41, 0}).size(), 29u);
  InfoQuery q;
  q.Take(Challenge(9, 9, 9, 9));
  q.Forget();  // a relaunched server does not know the old challenge
  EXPECT_EQ(q.Request(), kPlainRequest);
}

}  // namespace
