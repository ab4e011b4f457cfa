// The query channel against the stand-in server's responder, both on the
// real platform's sockets: the challenge round trip, the older reply, the
// player counts, a silent server, and a port nobody answers on.
#include <gtest/gtest.h>

#include "query/Query.h"
#include "query/UdpQuery_win.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// Chosen free at start: another test run may share the host. The second is
// left free, so nobody listens there.
const uint16_t kPort = wt::FreeUdpPort();
const uint16_t kNobody = [] {
  uint16_t p;
  while ((p = wt::FreeUdpPort()) == kPort) {
  }
  return p;
}();

struct QueryChannelTest : ::testing::Test {
  std::string dir;
  wt::Process server;
  UdpQueryChannel channel;

  void SetUp() override {
    dir = wt::MakeFolder("query_channel");
    wt::InstallProgram(dir);
  }
  void TearDown() override {
    server.Kill();
    server.Wait(5000);
  }
  // Starts the stand-in and waits until its responder answers at all, then
  // until the answers to the early requests have all come in.
  void StartServer() {
    server = wt::Start("\"" + dir + "HLDS.EXE\" -game cstrike -port " + std::to_string(kPort), dir);
    ASSERT_TRUE(server.process);
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
      ASSERT_TRUE(channel.Send(zn::kLoopbackAddress, kPort, BuildInfoRequest()));
      up = !Collect(kPort, 200).empty();
    }
    ASSERT_TRUE(up);
    Collect(kPort, 500);
  }
  // Every datagram that arrives within the time, polled without waiting.
  std::vector<std::string> Collect(uint16_t port, DWORD ms) {
    std::vector<std::string> got;
    DWORD start = GetTickCount();
    std::string d;
    while (GetTickCount() - start < ms) {
      while (channel.Receive(zn::kLoopbackAddress, port, d)) got.push_back(d);
      Sleep(20);
    }
    return got;
  }
  // Sends the exchange's request, answers challenges, until the server has
  // answered with its info; returns the datagrams of that last answer. Each
  // request waits for its answer, so a slow platform sends no duplicates.
  std::vector<std::string> AskUntilAlive(InfoQuery& q) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      EXPECT_TRUE(channel.Send(zn::kLoopbackAddress, kPort, q.Request()));
      std::vector<std::string> got;
      bool alive = false, answered = false;
      DWORD start = GetTickCount(), aliveAt = 0;
      std::string d;
      while (GetTickCount() - start < 5000 && !(alive ? GetTickCount() - aliveAt > 300 : answered)) {
        while (channel.Receive(zn::kLoopbackAddress, kPort, d)) {
          got.push_back(d);
          answered = true;
          if (q.Take(d) && !alive) alive = true, aliveAt = GetTickCount();
        }
        Sleep(10);
      }
      if (alive) return got;
    }
    return {};
  }
};

TEST_F(QueryChannelTest, ChallengeThenInfo) {
  StartServer();
  InfoQuery q;
  std::vector<std::string> got = AskUntilAlive(q);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(ParseQueryReply(got[0]).kind, ReplyKind::Alive);
  EXPECT_EQ(got[0][4], 'I');
  EXPECT_EQ(q.Request().size(), 29u);  // it went through the challenge
  std::string log = wt::ReadFile(dir + "QUERY.LOG");
  EXPECT_NE(log.find("|port=" + std::to_string(kPort) + "|got=plain|sent=challenge\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("|got=challenged|sent=info\r\n"), std::string::npos) << log;
}

TEST_F(QueryChannelTest, OlderReplyAsWell) {
  wt::WriteFile(dir + "GOLDSRC.TXT", "");
  StartServer();
  InfoQuery q;
  std::vector<std::string> got = AskUntilAlive(q);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][4], 'm');
  EXPECT_EQ(got[1][4], 'I');
  for (auto& d : got) EXPECT_EQ(ParseQueryReply(d).kind, ReplyKind::Alive);
}

// Who is on, as the stand-in's file says, in both forms of the reply; the
// file is read again for every reply. A closed channel opens a new socket
// at its next send, and the server answers that as it answered the old one.
TEST_F(QueryChannelTest, PlayerCountsAndAChannelClosedBetween) {
  wt::WriteFile(dir + "GOLDSRC.TXT", "");
  wt::WriteFile(dir + "PLAYERS.TXT", "2 1");
  StartServer();
  InfoQuery q;
  std::vector<std::string> got = AskUntilAlive(q);
  ASSERT_EQ(got.size(), 2u);
  for (auto& d : got) EXPECT_EQ(ParseQueryReply(d).counts, (PlayerCounts{2, 1})) << d[4];

  wt::WriteFile(dir + "PLAYERS.TXT", "5");
  channel.Close();
  std::string d;
  EXPECT_FALSE(channel.Receive(zn::kLoopbackAddress, kPort, d));
  got = AskUntilAlive(q);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(ParseQueryReply(got.back()).counts, (PlayerCounts{5, 0}));

  DeleteFileA((dir + "PLAYERS.TXT").c_str());
  got = AskUntilAlive(q);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(ParseQueryReply(got.back()).counts, (PlayerCounts{0, 0}));
}

TEST_F(QueryChannelTest, SilentServerAnswersNothingAndLivesOn) {
  StartServer();
  InfoQuery q;
  ASSERT_FALSE(AskUntilAlive(q).empty());
  wt::WriteFile(dir + "SILENT.TXT", "");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(channel.Send(zn::kLoopbackAddress, kPort, q.Request()));
    EXPECT_TRUE(Collect(kPort, 500).empty());
  }
  EXPECT_EQ(server.Wait(0), STILL_ACTIVE);
  EXPECT_NE(wt::ReadFile(dir + "QUERY.LOG").find("|got=challenged|sent=none\r\n"), std::string::npos);

  DeleteFileA((dir + "SILENT.TXT").c_str());  // and it answers again
  EXPECT_FALSE(AskUntilAlive(q).empty());
}

TEST_F(QueryChannelTest, NobodyListeningNeverBlocksAndSpoilsNothing) {
  StartServer();
  // Nothing listens there: whatever the platform makes of the refusal, no
  // receive waits, and the socket goes on serving the real server.
  DWORD start = GetTickCount();
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(channel.Send(zn::kLoopbackAddress, kNobody, BuildInfoRequest()));
    std::string d;
    EXPECT_FALSE(channel.Receive(zn::kLoopbackAddress, kNobody, d));
  }
  EXPECT_LT(GetTickCount() - start, 5000u);
  EXPECT_TRUE(Collect(kNobody, 300).empty());

  InfoQuery q;
  EXPECT_FALSE(AskUntilAlive(q).empty());
}

TEST_F(QueryChannelTest, RepliesFromAnotherPortAreNotHeard) {
  StartServer();
  InfoQuery q;
  ASSERT_TRUE(channel.Send(zn::kLoopbackAddress, kPort, q.Request()));
  // The challenge comes from kPort; asked for kNobody's datagrams, the
  // channel passes it over.
  EXPECT_TRUE(Collect(kNobody, 1000).empty());
}

}  // namespace
