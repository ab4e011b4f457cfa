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
  for (const std::string& url : {"http://127.0.0.1:" + std::to_string(wt::RefusingPort()) + "/hook",
                                std::string("not an address"), std::string("ftp://127.0.0.1/x")}) {
    const DWORD t = GetTickCount();
    const HttpReply reply = http.Post(Post(url));
    EXPECT_FALSE(reply.answered) << url;
    EXPECT_NE(reply.error, 0u) << url;
    EXPECT_FALSE(reply.errorText.empty()) << url << ": a number without words";
    EXPECT_FALSE(reply.sent) << url;
    EXPECT_LT(GetTickCount() - t, 5000u) << url;
    printf("%s: error %u (%s)\n", url.c_str(), reply.error, reply.errorText.c_str());
  }
}

TEST(AlertHttp, AReplyLaterThanTheTimeoutIsNoAnswer) {
  wt::HttpStub stub;
  stub.Answer({200, "{}", 20000});
  WinHttpClient http({1000, 1000, 1000, 1000});
  const DWORD t = GetTickCount();
  const HttpReply reply = http.Post(Post(stub.Url()));
  const DWORD took = GetTickCount() - t;
  printf("gave up after %lu ms: error %u (%s)\n", took, reply.error, reply.errorText.c_str());
  EXPECT_FALSE(reply.answered);
  EXPECT_TRUE(reply.sent) << "the request went out before the wait for its reply";
  EXPECT_LT(took, 5000u);
}

}  // namespace

namespace {

struct CountingRecord final : IAlertRecord {
  std::vector<std::string> failures;
  void AddressFailing(const std::string& address, const std::string& reason) override {
    failures.push_back(address + " " + reason);
  }
  void Dropped(uint64_t) override {}
};

}  // namespace

// A robot that answers only after 12 s, the client giving up well before:
// the request went out and may have arrived, so it goes out once, and its
// failure is recorded once, with the client's words for the timeout.
TEST(AlertHttp, ASlowRobotGetsTheRequestOnce) {
  wt::HttpStub stub;
  stub.Answer({200, "{\"errcode\":0,\"errmsg\":\"ok\"}", 12000});
  WinHttpClient http({1000, 1000, 1000, 1000});
  WinSigner signer;
  WinTextCodec codec;
  CountingRecord record;
  AlertDelivery delivery({http, signer, codec, record, [] { return static_cast<uint64_t>(GetTickCount64()); },
                          UnixMillis, [](uint32_t ms) { Sleep(ms); }});
  Outgoing out;
  out.settings.Address = stub.Url("/cgi-bin/webhook/send?key=K");
  out.settings.Type = "企业微信";
  out.message.text = "服务器意外结束";
  EXPECT_FALSE(delivery.Deliver(out));
  // Long enough for the attempts a retry would have made (a pause and a
  // timeout each).
  Sleep(2 * (AlertDelivery::kPauseMs + 1000) + 1000);
  EXPECT_EQ(stub.Requests().size(), 1u);
  ASSERT_EQ(record.failures.size(), 1u);
  // The client's code for the timeout (Wine's hands on the socket's), with words.
  EXPECT_NE(record.failures[0].find(" 网络错误 "), std::string::npos) << record.failures[0];
  EXPECT_NE(record.failures[0].find(" (操作超时)"), std::string::npos) << record.failures[0];
  printf("%s\n", record.failures[0].c_str());
}
