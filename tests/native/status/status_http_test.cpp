// The status endpoint's HTTP rules: what a request head must look like, how
// much of it is taken, and what each request gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Utf8.h"
#include "status/HttpFront.h"

using namespace zn;

namespace {

// The method and path are compared for Complete rows only; the other rows leave them empty.
struct HeadRow {
  const char* name;
  std::string received;
  HeadState state;
  const char* method;
  const char* path;
};

}  // namespace

// The cap is on the whole head, ended or not. The row just under it adds up to 23 (request line) +
// 9 (Host) + 3 ("X: ") + kMaxRequestBytes - 40 + 4 (line ends) = kMaxRequestBytes - 1, so a change
// to its fixed text must change the 40 too. The binary row gives its length because a zero byte
// would otherwise end the string early.
TEST(StatusHttp, RequestHeads) {
  const std::vector<HeadRow> rows = {
      {"scrape", "GET /metrics HTTP/1.1\r\nHost: a\r\nAccept: */*\r\n\r\n", HeadState::Complete, "GET", "/metrics"},
      {"query dropped", "GET /metrics?x=1 HTTP/1.0\r\n\r\n", HeadState::Complete, "GET", "/metrics"},
      {"bare line feeds", "GET /health HTTP/1.1\nHost: a\n\n", HeadState::Complete, "GET", "/health"},
      {"other method", "DELETE /metrics HTTP/1.1\r\nHost: a\r\n\r\n", HeadState::Complete, "DELETE", "/metrics"},
      {"only the first line so far", "GET /metrics HTTP/1.1\r\n", HeadState::Incomplete, "", ""},
      {"nothing yet", "", HeadState::Incomplete, "", ""},
      {"half a line", "GE", HeadState::Incomplete, "", ""},
      {"no version", "GET /metrics\r\n\r\n", HeadState::Malformed, "", ""},
      {"absolute target", "GET http://x/metrics HTTP/1.1\r\n\r\n", HeadState::Malformed, "", ""},
      {"lower-case method", "get /metrics HTTP/1.1\r\n\r\n", HeadState::Malformed, "", ""},
      {"binary", std::string("\x16\x03\x01\x00\xa5\x01\r\n\r\n", 10), HeadState::Malformed, "", ""},
      {"head never ends", "GET /metrics HTTP/1.1\r\n" + std::string(kMaxRequestBytes, 'a'), HeadState::TooLarge, "", ""},
      {"head ends past the cap",
       "GET /metrics HTTP/1.1\r\nX: " + std::string(kMaxRequestBytes, 'a') + "\r\n\r\n", HeadState::TooLarge, "", ""},
      {"head just under the cap",
       "GET /metrics HTTP/1.1\r\nHost: a\r\nX: " + std::string(kMaxRequestBytes - 40, 'a') + "\r\n\r\n",
       HeadState::Complete, "GET", "/metrics"},
  };
  for (const HeadRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A new head for each row, so that no row passes on what an earlier one left behind.
    HttpRequestHead head;
    EXPECT_EQ(ParseRequestHead(row.received, head), row.state);
    if (row.state == HeadState::Complete) {
      EXPECT_EQ(head.method, row.method);
      EXPECT_EQ(head.path, row.path);
    }
  }
}

// The parser is handed everything received so far each time, not just the new bytes, so the caller
// has to keep the buffer. All 40 shorter beginnings of this 41-byte request must read as
// Incomplete: a Malformed for any of them would refuse a slow client in the middle of its request.
TEST(StatusHttp, SplitOverManyPacketsIsTheSameRequest) {
  const std::string whole = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  std::string received;
  HttpRequestHead head;
  // Stops one byte short; the last line feed, added after the loop, is what completes the head.
  for (size_t i = 0; i + 1 < whole.size(); ++i) {
    received += whole[i];
    ASSERT_EQ(ParseRequestHead(received, head), HeadState::Incomplete) << i;
  }
  received += whole.back();
  ASSERT_EQ(ParseRequestHead(received, head), HeadState::Complete);
  EXPECT_EQ(head.path, "/health");
}

// The path is judged before the method: POST to /nothing is 404, while POST to /metrics is 405.
// Paths match exactly, with no folding of case, no trailing slash and no resolving of "..". HEAD
// is refused like any other method but GET.
TEST(StatusHttp, Routes) {
  FiguresSnapshot running;
  running.running = true;
  // Left at its defaults, which count as a server that is not running: /health turns to 503, while
  // /metrics still answers 200 so that the scrape can report it.
  FiguresSnapshot down;
  struct Row {
    const char* method;
    const char* path;
    const FiguresSnapshot* figures;
    int status;
  };
  const std::vector<Row> rows = {
      {"GET", "/metrics", &down, 200},   {"GET", "/health", &running, 200}, {"GET", "/health", &down, 503},
      {"POST", "/metrics", &down, 405},  {"HEAD", "/health", &down, 405},   {"PUT", "/health", &running, 405},
      {"POST", "/", &running, 405},      {"GET", "/metrics/", &down, 404},  {"POST", "/nothing", &down, 404},
      {"GET", "/../metrics", &down, 404}, {"GET", "/Metrics", &down, 404},  {"HEAD", "/status.json", &down, 405},
      {"DELETE", "/sd", &down, 405},     {"GET", "/sd/", &down, 404},       {"GET", "/index.html", &down, 404},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + row.path);
    // Holds for HEAD /status.json and DELETE /sd as well: a request that will be refused must not
    // cost the gathering of the host.
    EXPECT_FALSE(NeedsHost({row.method, row.path}));
    const HttpAnswer a = Route({row.method, row.path}, "ZNTP", *row.figures, GbkToUtf8);
    EXPECT_EQ(a.status, row.status);
    EXPECT_FALSE(a.body.empty());
  }
  // The host's resources are answered once the host is gathered.
  for (const char* path : {"/", "/status.json", "/sd"}) EXPECT_TRUE(NeedsHost({"GET", path})) << path;
  const HttpAnswer m = Route({"GET", "/metrics"}, "ZNTP", down, GbkToUtf8);
  EXPECT_EQ(m.contentType, kMetricsContentType);
  // The line feed is part of the search, so the value has to be exactly 0 and not merely start
  // with it.
  EXPECT_NE(m.body.find("zenthrop_server_running{instance_name=\"ZNTP\"} 0\n"), std::string::npos);
}

TEST(StatusHttp, Responses) {
  // No policy is given here, and the answer still goes out with the one that denies everything.
  // Allow belongs to 405 alone; the 421 below goes without it.
  const std::string r = EncodeResponse({405, "text/plain; charset=utf-8", "only GET\n"});
  // Compared whole, so the order of the headers is fixed too. Content-Length counts the body's
  // bytes with its line feed: "only GET" is 8, plus 1 makes 9.
  EXPECT_EQ(r,
            "HTTP/1.1 405 Method Not Allowed\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
            "Allow: GET\r\nContent-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
            "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\nonly GET\n");
  EXPECT_EQ(Refusal(HeadState::TooLarge).status, 431);
  EXPECT_EQ(Refusal(HeadState::Malformed).status, 400);
  EXPECT_EQ(Busy().status, 503);
  EXPECT_EQ(TooMany().status, 429);
  EXPECT_NE(EncodeResponse(TooMany()).find("HTTP/1.1 429 Too Many Requests\r\n"), std::string::npos);
  // Refused like the rest: the same headers, nothing of the endpoint's in the body.
  EXPECT_EQ(EncodeResponse(Misdirected()),
            "HTTP/1.1 421 Misdirected Request\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 25\r\n"
            "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'\r\n"
            "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n"
            "not this computer's name\n");
}
