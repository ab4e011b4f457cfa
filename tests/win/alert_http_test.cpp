// The platform's HTTP client (WinHTTP) against the loopback stub: what a
// POST carries, a port that refuses, and a reply that comes too late.
#include <gtest/gtest.h>

#include "alerts/Platform_win.h"
#include "support/HttpStub.h"

using namespace zn;

namespace {

HttpRequest Post(const std::string& url) {
  HttpRequest r;
  r.url = url;
  // The cast is needed where u8 literals are char8_t, as in C++20. The prefix makes the bytes
  // UTF-8 whatever the compiler's own character set is.
  r.body = reinterpret_cast<const char*>(u8"{\"msgtype\":\"text\",\"text\":{\"content\":\"崩溃\"}}");
  r.headers = {{"X-Signature", "abc="}};
  return r;
}

TEST(AlertHttp, APostCarriesItsBodyAndHeadersAndReadsTheReply) {
  wt::HttpStub stub;
  stub.Answer({200, "{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}", 0});
  WinHttpClient http;
  // The escaped %2B must arrive as it was written: decoded on the way it would be a plus sign, and
  // the receiver would read another value.
  const HttpReply reply = http.Post(Post(stub.Url("/cgi-bin/webhook/send?key=K&x=%2B")));
  ASSERT_TRUE(reply.answered) << reply.error << " " << reply.errorText;
  EXPECT_EQ(reply.status, 200u);
  EXPECT_EQ(reply.body, "{\"errcode\":93000,\"errmsg\":\"invalid webhook url\"}");
  const std::vector<wt::HttpStub::Request> r = stub.Requests();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].method, "POST");
  EXPECT_EQ(r[0].target, "/cgi-bin/webhook/send?key=K&x=%2B");
  EXPECT_EQ(r[0].body, Post("").body);
  // The request sets no content type, so the client adds it. The stub lists header names in lower
  // case, hence the keys here.
  EXPECT_EQ(r[0].headers.at("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(r[0].headers.at("x-signature"), "abc=");
}

// Answered means that a reply came, whatever its status, so the caller has to look at the status
// itself.
TEST(AlertHttp, AStatusIsAnAnswerAndARedirectIsNotFollowed) {
  wt::HttpStub stub;
  stub.Answer({302, "", 0});
  WinHttpClient http;
  const HttpReply reply = http.Post(Post(stub.Url()));
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.status, 302u);
}

TEST(AlertHttp, ARefusingPortAndABadAddressAreNoAnswer) {
  WinHttpClient http;
  // Three ways to get no reply: a refused connection, text that is no URL, and a scheme that is
  // not HTTP. Each must give an error code, and soon.
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(wt::RefusingPort()) + "/hook",
                                std::string("not an address"), std::string("ftp://127.0.0.1/x")}) {
    const DWORD t = GetTickCount();
    const HttpReply reply = http.Post(Post(url));
    EXPECT_FALSE(reply.answered) << url;
    EXPECT_NE(reply.error, 0u) << url;
    EXPECT_LT(GetTickCount() - t, 5000u) << url;
    printf("%s: error %u (%s)\n", url.c_str(), reply.error, reply.errorText.c_str());
  }
}

TEST(AlertHttp, AReplyLaterThanTheTimeoutIsNoAnswer) {
  wt::HttpStub stub;
  stub.Answer({200, "{}", 20000});
  // Four limits of a second each stay under the 5 seconds allowed below even if added up, far from
  // the stub's delay of 20.
  WinHttpClient http({1000, 1000, 1000, 1000});
  const DWORD t = GetTickCount();
  const HttpReply reply = http.Post(Post(stub.Url()));
  const DWORD took = GetTickCount() - t;
  printf("gave up after %lu ms: error %u (%s)\n", took, reply.error, reply.errorText.c_str());
  EXPECT_FALSE(reply.answered);
  EXPECT_LT(took, 5000u);
}

}  // namespace
