// The relay between the launched server's console and the viewers, against
// the fake server side on the relay's own thread: the screen read only while
// someone looks, lines typed in turn, a server that hangs, dies or was taken
// over, and several viewers at once. The fake is read only after Stop, once
// the relay's thread has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeConsoleServer.h"
#include "console/ConsoleLines.h"
#include "console/ConsoleRelay.h"

using namespace zn;

namespace {

struct Handed : IConsoleLink {
  FakeConsoleServer* server;
  explicit Handed(FakeConsoleServer& s) : server(&s) {}
  uint8_t* Memory() override { return server->Memory(); }
  size_t Size() const override { return server->Size(); }
  void Ask() override { server->Ask(); }
  ConsoleWait Await(uint32_t ms) override { return server->Await(ms); }
};

template <typename Pred>
bool Within(int ms, Pred pred) {
  for (int i = 0; i < ms / 10; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

struct ConsoleRelayTest : ::testing::Test {
  FakeConsoleServer server;
  ConsoleRelay relay;
  void SetUp() override {
    server.Put(0, "fps 100  players 0/12  de_dust2");
    relay.Start();
  }
  void Attach() { relay.Attach(std::make_unique<Handed>(server)); }
};

TEST_F(ConsoleRelayTest, ReadsTheScreenOnlyWhileSomeoneLooks) {
  Attach();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(relay.Requests(), 0u);  // attached, nobody looking: nothing asked

  EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(kReasonStarting));
  ChannelAnswer a;
  ASSERT_TRUE(Within(2000, [&] { return (a = relay.Screen()).ok; })) << a.reason;
  EXPECT_EQ(a.payload.substr(0, 32), "fps 100  players 0/12  de_dust2\n");
  EXPECT_NE(a.payload.find("\nrow 24"), std::string::npos);

  // Looked at no more: the reads end once the viewer counts as gone.
  std::this_thread::sleep_for(ConsoleRelay::kViewerGoneAfter + ConsoleRelay::kPollEvery);
  const uint64_t settled = relay.Requests();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_EQ(relay.Requests(), settled);
  relay.Stop();
  EXPECT_EQ(server.screen.size(), size_t(kConsoleRows));  // it asked for its scroll-back
  EXPECT_FALSE(server.overran);
}

TEST_F(ConsoleRelayTest, TypesLinesAndRefusesWhatTheServerCannotTake) {
  Attach();
  EXPECT_EQ(relay.Type("changelevel de_inferno"), ChannelAnswer::Ok());
  EXPECT_EQ(relay.Type("say \xc4\xe3\xba\xc3"), ChannelAnswer::Error(kReasonNotAscii));
  EXPECT_EQ(relay.Type(std::string(kConsoleMaxLine + 1, 'x')), ChannelAnswer::Error(kReasonTooLong));
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Ok());
  relay.Stop();
  EXPECT_EQ(server.typed, "changelevel de_inferno\nstatus\n");
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(kReasonNoServer));  // stopped
}

// Why there is nothing to show, for each kind of server the guardian holds.
TEST_F(ConsoleRelayTest, TellsWhyThereIsNoConsole) {
  EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(kReasonNoServer));  // nothing launched yet
  for (const char* reason : {kReasonConsoleOff, kReasonTakenOver, kReasonNoServer}) {
    relay.Detach(reason);
    EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(reason));
    EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(reason));
  }
  relay.Stop();
  EXPECT_EQ(server.requests, 0);
}

TEST_F(ConsoleRelayTest, AServerThatHangsOrDies) {
  server.mode = FakeConsoleServer::Never;
  Attach();
  // The first line went and may still be typed; the next finds its answer
  // owed and is not sent.
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(kReasonSentNoAnswer));
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(kReasonNotSent));
  EXPECT_EQ(relay.Screen().reason, kReasonNotAnswering);

  // A new server replaces the hung one at once.
  FakeConsoleServer second;
  second.mode = FakeConsoleServer::Dies;
  relay.Attach(std::make_unique<Handed>(second));
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(kReasonNoServer));
  EXPECT_EQ(relay.Screen().reason, kReasonNoServer);
  relay.Stop();
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(second.requests, 1);
}

// A new server's screen never shows the old one's rows.
TEST_F(ConsoleRelayTest, ANewServerStartsAfresh) {
  Attach();
  ASSERT_TRUE(Within(2000, [&] { return relay.Screen().ok; }));
  FakeConsoleServer second;
  second.Put(0, "the new one");
  relay.Attach(std::make_unique<Handed>(second));
  ChannelAnswer a = relay.Screen();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.payload, "");
  ASSERT_TRUE(Within(2000, [&] { return (a = relay.Screen()).ok; }));
  EXPECT_EQ(a.payload.substr(0, 12), "the new one\n");
}

// The slow console, on the fake's own clock: the screen read owes
// its answer nearly all the time. Each line waits for it and goes, once and
// in order, and is told it went though its own answer is late; a console
// that never answers keeps the line back, told so, and never types it.
TEST_F(ConsoleRelayTest, LinesTypedIntoASlowConsole) {
  server.mode = FakeConsoleServer::Slow;
  server.answerAfterMs = 3000;
  Attach();
  ASSERT_TRUE(Within(2000, [&] { return relay.Screen().reason == kReasonNotAnswering; }));
  EXPECT_EQ(relay.Type("say 1"), ChannelAnswer::Error(kReasonSentNoAnswer));
  EXPECT_EQ(relay.Type("say 2"), ChannelAnswer::Error(kReasonSentNoAnswer));
  relay.Stop();
  server.mode = FakeConsoleServer::Answers;
  server.Await(0);  // the last answer comes in
  EXPECT_EQ(server.typed, "say 1\nsay 2\n");

  FakeConsoleServer never;
  never.mode = FakeConsoleServer::Never;
  ConsoleRelay hung;
  hung.Start();
  hung.Attach(std::make_unique<Handed>(never));
  ASSERT_TRUE(Within(2000, [&] { return hung.Screen().reason == kReasonNotAnswering; }));
  EXPECT_EQ(hung.Type("say 3"), ChannelAnswer::Error(kReasonNotSent));
  hung.Stop();
  never.mode = FakeConsoleServer::Answers;
  never.Await(0);
  EXPECT_EQ(never.typed, "");
  EXPECT_EQ(never.requests, 1);  // the screen read alone
}

// Gone from the relay with its server: a viewer opened later shows nothing of it.
TEST_F(ConsoleRelayTest, NoScreenOfAServerNoLongerHeld) {
  for (const char* reason : {kReasonNoServer, kReasonConsoleOff, kReasonTakenOver}) {
    SCOPED_TRACE(reason);
    Attach();
    ASSERT_TRUE(Within(2000, [&] { return relay.Screen().ok; }));
    relay.Detach(reason);
    EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(reason));
  }
}

// The key turned on under a server launched without it: the console is on,
// for the next start; turned off again, it is off.
TEST_F(ConsoleRelayTest, TheKeyOnForTheNextStart) {
  relay.Detach(kReasonConsoleOff);
  relay.KeyOn(true);
  EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(kReasonConsoleNextStart));
  EXPECT_EQ(relay.Type("status"), ChannelAnswer::Error(kReasonConsoleNextStart));
  relay.KeyOn(false);
  EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(kReasonConsoleOff));
  relay.KeyOn(true);
  relay.Detach(kReasonTakenOver);  // other reasons stay as they are
  EXPECT_EQ(relay.Screen(), ChannelAnswer::Error(kReasonTakenOver));
}

TEST_F(ConsoleRelayTest, SeveralViewersAtOnce) {
  Attach();
  std::atomic<int> typedOk{0}, screens{0};
  std::vector<std::thread> viewers;
  for (int v = 0; v < 4; ++v)
    viewers.emplace_back([&, v] {
      for (int i = 0; i < 5; ++i) {
        if (relay.Type("say " + std::to_string(v) + "." + std::to_string(i)).ok) ++typedOk;
        if (relay.Screen().reason != kReasonNotAnswering) ++screens;
      }
    });
  for (auto& t : viewers) t.join();
  EXPECT_EQ(typedOk.load(), 20);
  EXPECT_EQ(screens.load(), 20);
  relay.Stop();
  for (int v = 0; v < 4; ++v)
    for (int i = 0; i < 5; ++i)
      EXPECT_NE(server.typed.find("say " + std::to_string(v) + "." + std::to_string(i) + "\n"), std::string::npos);
}

}  // namespace

namespace {

// The tick's way in: a line posted is typed in turn without anyone waiting
// for it, and only while a server launched with the console is held.
TEST_F(ConsoleRelayTest, TheTicksLinesAreTypedWithoutWaiting) {
  ConsoleLines lines(relay);
  sServerCFG on;
  on.Console = true;
  EXPECT_FALSE(lines.Reaches(on));  // nothing attached yet
  EXPECT_FALSE(relay.Post("quit"));
  Attach();
  EXPECT_TRUE(lines.Reaches(on));
  EXPECT_FALSE(lines.Reaches(sServerCFG{}));  // the key off now
  EXPECT_FALSE(relay.Post("say \xc4\xe3\xba\xc3"));
  lines.Send("say going down");
  lines.Send("quit");
  ASSERT_TRUE(Within(5000, [&] { return relay.Requests() >= 2; }));
  relay.Detach(kReasonNoServer);
  EXPECT_FALSE(lines.Reaches(on));
  relay.Stop();
  EXPECT_EQ(server.typed, "say going down\nquit\n");
}

}  // namespace
