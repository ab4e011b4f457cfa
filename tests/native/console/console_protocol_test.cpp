// The guardian's client of the server's console protocol against a fake
// server side: each request, clipping, the timeout and the answer it still
// owes, the server ending mid-request, and lines refused before sending.
#include <gtest/gtest.h>

#include "FakeConsoleServer.h"
#include "console/ConsoleProtocol.h"

using namespace zn;

namespace {

TEST(ConsoleProtocol, EachRequest) {
  FakeConsoleServer server;
  ConsoleClient client(server);

  int rows = 0;
  ASSERT_EQ(client.Height(rows), ConsoleResult::Done);
  EXPECT_EQ(rows, 25);

  ASSERT_EQ(client.SetHeight(kConsoleRows), ConsoleResult::Done);
  ASSERT_EQ(client.Height(rows), ConsoleResult::Done);
  EXPECT_EQ(rows, kConsoleRows);

  std::vector<std::string> got;
  ASSERT_EQ(client.Rows(3, 5, got), ConsoleResult::Done);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], server.screen[3]);
  EXPECT_EQ(got[2].size(), size_t(kConsoleColumns));

  ASSERT_EQ(client.Type("changelevel de_inferno"), ConsoleResult::Done);
  EXPECT_EQ(server.typed, "changelevel de_inferno\n");  // Enter follows the line
  ASSERT_EQ(client.Type(""), ConsoleResult::Done);         // Enter alone
  EXPECT_EQ(server.typed, "changelevel de_inferno\n\n");

  server.mode = FakeConsoleServer::AnswersZero;
  EXPECT_EQ(client.Type("status"), ConsoleResult::Failed);
}

// The server checks no bounds, so the client never asks past the screen's
// height or the mapping's end; a range left empty asks nothing.
TEST(ConsoleProtocol, RangesAreClippedNeverOverrun) {
  struct Case {
    size_t mapping;
    int height, first, last;
    int wantFirst, wantCount;
  };
  const size_t small = kConsoleTextAt + 10 * kConsoleColumns + 79;  // ten whole rows and a part
  const Case cases[] = {
      {kConsoleMappingSize, 25, 0, 24, 0, 25},
      {kConsoleMappingSize, 25, 0, 1000, 0, 25},   // past the screen
      {kConsoleMappingSize, 25, -5, 2, 0, 3},      // before it
      {kConsoleMappingSize, 25, 30, 40, 0, 0},     // wholly past it
      {kConsoleMappingSize, 25, 5, 4, 0, 0},       // backwards
      {small, 25, 0, 24, 0, 10},                   // past the mapping
      {small, 25, 8, 20, 8, 2},
      {kConsoleTextAt + 79, 25, 0, 24, 0, 0},      // room for no row at all
      {kConsoleMappingSize, 0, 0, 24, 0, 0},       // an empty screen
  };
  for (const Case& c : cases) {
    FakeConsoleServer server(c.mapping, c.height);
    ConsoleClient client(server);
    std::vector<std::string> got;
    ConsoleResult r = client.Rows(c.first, c.last, got);
    SCOPED_TRACE(::testing::Message() << c.mapping << " " << c.height << " " << c.first << ".." << c.last);
    EXPECT_EQ(r, ConsoleResult::Done);
    EXPECT_FALSE(server.overran);
    ASSERT_EQ(got.size(), size_t(c.wantCount));
    if (c.wantCount) {
      EXPECT_EQ(got[0], server.screen[c.wantFirst]);
    }
  }
  // A server claiming more rows than the mapping holds is still asked for
  // only what fits.
  FakeConsoleServer liar(kConsoleTextAt + 4 * kConsoleColumns, 50);
  ConsoleClient client(liar);
  std::vector<std::string> got;
  EXPECT_EQ(client.Rows(0, 49, got), ConsoleResult::Done);
  EXPECT_EQ(got.size(), 4u);
  EXPECT_FALSE(liar.overran);
  // Nor is a height asked for beyond it.
  EXPECT_EQ(client.SetHeight(kConsoleRows), ConsoleResult::Done);
  EXPECT_EQ(liar.screen.size(), 4u);

  // A mapping too small for the slots themselves is never written at all.
  FakeConsoleServer tiny(kConsoleSlotsEnd - 1);
  ConsoleClient none(tiny);
  int rows = 0;
  EXPECT_EQ(none.Height(rows), ConsoleResult::Failed);
  EXPECT_EQ(none.Type("a"), ConsoleResult::Failed);
  EXPECT_EQ(tiny.requests, 0);
}

// No answer within the time: the request times out, and until the late
// answer has come in nothing more is written into the mapping, so that
// answer is never taken for a later request's.
TEST(ConsoleProtocol, NoAnswerWithinTheTime) {
  FakeConsoleServer server;
  server.mode = FakeConsoleServer::Late;
  ConsoleClient client(server);
  int rows = 0;
  EXPECT_EQ(client.Height(rows), ConsoleResult::TimedOut);
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(client.Type("status"), ConsoleResult::Busy);
  std::vector<std::string> got;
  EXPECT_EQ(client.Rows(0, 3, got), ConsoleResult::Busy);
  EXPECT_EQ(server.requests, 1);  // nothing more reached it
  EXPECT_EQ(server.typed, "");

  server.lateAnswerIn = true;  // the answer arrives after all: the next request goes out
  EXPECT_EQ(client.Type("status"), ConsoleResult::Done);
  EXPECT_EQ(server.requests, 2);
  EXPECT_EQ(server.typed, "status\n");
  EXPECT_EQ(rows, 0);  // the late height went nowhere

  FakeConsoleServer never;
  never.mode = FakeConsoleServer::Never;
  ConsoleClient third(never);
  EXPECT_EQ(third.Type("a"), ConsoleResult::TimedOut);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(third.Type("b"), ConsoleResult::Busy);
  EXPECT_EQ(never.requests, 1);
  EXPECT_FALSE(third.Ended());
}

// A console slower than the bound: the screen read before the line times
// out and owes its answer. The line waits for that answer and then goes,
// once; a line whose own answer is late has still gone and is not sent
// again. Only an owed answer that does not come within the wait keeps the
// line back, and then it never reaches the server.
TEST(ConsoleProtocol, ALineTypedWhileAnAnswerIsOwed) {
  struct Case {
    uint32_t answerAfterMs;
    ConsoleResult poll, line;
    const char* typedAfter;  // once every owed answer has come in
  };
  const Case cases[] = {
      {1500, ConsoleResult::Done, ConsoleResult::Done, "status\n"},
      {3000, ConsoleResult::TimedOut, ConsoleResult::TimedOut, "status\n"},  // the 3 s console
      {4000, ConsoleResult::TimedOut, ConsoleResult::TimedOut, "status\n"},  // owed 2 s more: just in time
      {4001, ConsoleResult::TimedOut, ConsoleResult::Busy, ""},                // not in time: not sent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answerAfterMs);
    FakeConsoleServer server;
    server.mode = FakeConsoleServer::Slow;
    server.answerAfterMs = c.answerAfterMs;
    ConsoleClient client(server, 2000);
    std::vector<std::string> rows;
    int height = 0;
    EXPECT_EQ(client.Height(height), c.poll);
    EXPECT_EQ(client.Type("status"), c.line);
    const int sent = server.requests;
    EXPECT_EQ(sent, c.line == ConsoleResult::Busy ? 1 : 2);
    // Every answer let in: the line is there once, and nothing more was sent.
    server.mode = FakeConsoleServer::Answers;
    EXPECT_EQ(client.Rows(0, 0, rows), ConsoleResult::Done);
    EXPECT_EQ(server.typed, c.typedAfter);
    EXPECT_EQ(server.requests, sent + (height ? 1 : 2));
  }
}

// The server ending mid-request, or between requests, ends the client: it
// never waits again and sends nothing more.
TEST(ConsoleProtocol, TheServerEndingMidRequest) {
  FakeConsoleServer server;
  server.mode = FakeConsoleServer::Dies;
  ConsoleClient client(server);
  EXPECT_EQ(client.Type("status"), ConsoleResult::ServerEnded);
  EXPECT_TRUE(client.Ended());
  std::vector<std::string> got;
  EXPECT_EQ(client.Rows(0, 3, got), ConsoleResult::ServerEnded);
  int rows = 0;
  EXPECT_EQ(client.Height(rows), ConsoleResult::ServerEnded);
  EXPECT_EQ(server.requests, 1);

  FakeConsoleServer late;
  late.mode = FakeConsoleServer::Never;
  ConsoleClient owing(late);
  EXPECT_EQ(owing.Type("a"), ConsoleResult::TimedOut);
  late.ended = true;  // dies while its answer is owed
  EXPECT_EQ(owing.Type("b"), ConsoleResult::ServerEnded);
  EXPECT_TRUE(owing.Ended());
  EXPECT_EQ(late.requests, 1);
}

TEST(ConsoleProtocol, LinesRefusedBeforeAnythingIsSent) {
  const std::pair<std::string, LineFault> cases[] = {
      {"changelevel de_inferno", LineFault::None},
      {"", LineFault::None},
      {" ~!@#$%^&*()_+{}|:\"<>?`-=[]\\;',./", LineFault::None},
      {std::string(kConsoleMaxLine, 'x'), LineFault::None},
      {std::string(kConsoleMaxLine + 1, 'x'), LineFault::TooLong},
      {"say \xc4\xe3\xba\xc3", LineFault::NotAscii},  // GBK text
      {"say\tx", LineFault::NotAscii},
      {"a\nquit", LineFault::NotAscii},  // a second line smuggled in
      {"a\rb", LineFault::NotAscii},
      {std::string("a\0b", 3), LineFault::NotAscii},
      {"\x7f", LineFault::NotAscii},
      {std::string(kConsoleMaxLine + 1, '\x80'), LineFault::NotAscii},
  };
  for (const auto& [line, want] : cases) {
    EXPECT_EQ(CheckConsoleLine(line), want) << line;
    FakeConsoleServer server;
    ConsoleClient client(server);
    EXPECT_EQ(client.Type(line), want == LineFault::None ? ConsoleResult::Done : ConsoleResult::Refused) << line;
    EXPECT_EQ(server.requests, want == LineFault::None ? 1 : 0) << line;
  }
}

TEST(ConsoleProtocol, ScreenTextTrimsEachRow) {
  auto row = [](const std::string& s) { return (s + std::string(80, ' ')).substr(0, 80); };
  EXPECT_EQ(ScreenText({row("fps 100  players 0/12  de_dust2"), row(""), row("] status")}),
            "fps 100  players 0/12  de_dust2\n\n] status");
  EXPECT_EQ(ScreenText({row(std::string("a\0b\tc\x7f", 6))}), "a b c");
  EXPECT_EQ(ScreenText({row("  lead kept")}), "  lead kept");
  EXPECT_EQ(ScreenText({}), "");
}

}  // namespace
