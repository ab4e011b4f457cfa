// Which requests the status endpoint answers by the name they call it by,
// and the one reading of an address it shares with the discovery list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "status/AddressText.h"
#include "status/HostHeader.h"
#include "status/HttpFront.h"

using namespace zn;

namespace {

// The names given to ForThisHost as this computer's own. Addresses and localhost are missing on
// purpose: the rows below are served for them without their being listed. Spelling one name in two
// cases does not carry the case test, since "GameHost" matches neither entry letter for letter and
// is still served.
const std::vector<std::string> kOwn = {"GAMEHOST", "gamehost", "gamehost.corp.example"};

}  // namespace

TEST(AddressText, DottedQuads) {
  struct Row {
    const char* text;
    bool quad;
  } rows[] = {
      {"127.0.0.1", true},  {"0.0.0.0", true},    {"255.255.255.255", true}, {"192.168.1.5", true},
      {"10.0.0.07", false}, {"01.2.3.4", false},  {"00.0.0.0", false},       {"256.1.1.1", false},
      {"1.2.3", false},     {"1.2.3.4.5", false}, {"1.2.3.4 ", false},       {" 1.2.3.4", false},
      {"1..3.4", false},    {"1.2.3.", false},    {"0x7f.0.0.1", false},     {"2130706433", false},
      {"1.2.3.1000", false}, {"", false},         {"localhost", false},      {"1.2.3.-4", false},
  };
  for (const Row& r : rows) EXPECT_EQ(DottedQuad(r.text).has_value(), r.quad) << r.text;
  const auto a = DottedQuad("192.168.1.5");
  // Stops here on an empty result, because the lines below dereference it.
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)[0], 192);
  EXPECT_EQ((*a)[3], 5);
}

TEST(AddressText, Ipv6Literals) {
  struct Row {
    const char* text;
    bool literal;
  } rows[] = {
      {"::1", true},
      {"::", true},
      {"fe80::1", true},
      {"2001:db8:0:0:0:0:0:1", true},
      {"2001:DB8::1", true},
      {"1::", true},
      {"::ffff:127.0.0.1", true},
      {"1:2:3:4:5:6:1.2.3.4", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7::", true},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7", false},
      {"1::2::3", false},
      {":::", false},
      {":1", false},
      {"1:", false},
      {"12345::1", false},
      {"g::1", false},
      {"::1.2.3", false},
      {"::ffff:01.2.3.4", false},
      {"1.2.3.4::", false},
      {"fe80::1%25eth0", false},
      {"[::1]", false},
      {"", false},
      {"127.0.0.1", false},
  };
  for (const Row& r : rows) EXPECT_EQ(Ipv6Literal(r.text), r.literal) << r.text;
}

// The Host header of a whole request: what the head reader makes of it and
// what the endpoint answers (0: no answer of its own, the request is routed).
TEST(HostCheck, RequestsByTheirHost) {
  // 249 + 4 = 253 characters. The row that adds the root's dot and a port still parses, so neither
  // counts towards the limit; one more letter in the name makes it 254 and the head malformed.
  const std::string longest = std::string(249, 'a') + ".com";  // as long as DNS allows
  struct Row {
    const char* what;
    std::string head;
    // The two refusals come from different places: 400 is a head that ParseRequestHead rejects,
    // 421 a well-formed head whose name ForThisHost does not accept.
    int refusal;  // 400, 421, or 0 for served
  } rows[] = {
      {"an IPv4 address", "Host: 127.0.0.1\r\n", 0},
      {"an address and port", "Host: 192.168.1.5:9150\r\n", 0},
      {"the IPv6 loopback", "Host: [::1]:9150\r\n", 0},
      {"an IPv6 address without port", "Host: [fe80::1]\r\n", 0},
      {"localhost", "Host: localhost:9150\r\n", 0},
      {"localhost in capitals", "Host: LocalHost\r\n", 0},
      {"the NetBIOS name", "Host: GAMEHOST:9150\r\n", 0},
      {"the DNS name in any case", "Host: GameHost\r\n", 0},
      {"the full name", "Host: gamehost.corp.example:9150\r\n", 0},
      {"the full name, capitals and the root's dot", "Host: GAMEHOST.CORP.EXAMPLE.\r\n", 0},
      {"the header's name in any case, spaces around", "hOsT: \t gamehost \t\r\n", 0},
      {"an empty port", "Host: gamehost:\r\n", 0},
      {"an attacker's name", "Host: rebind.attacker.example:9150\r\n", 421},
      {"a name that starts like this one", "Host: gamehost.attacker.example\r\n", 421},
      {"a name that ends like this one", "Host: evilgamehost\r\n", 421},
      {"a name inside this one", "Host: corp.example\r\n", 421},
      {"localhost's subdomain", "Host: a.localhost\r\n", 421},
      {"an address with a leading zero", "Host: 127.0.0.01\r\n", 421},
      {"an address as one number", "Host: 2130706433\r\n", 421},
      {"empty", "Host: \r\n", 421},
      {"only a port", "Host: :9150\r\n", 421},
      {"missing", "", 400},
      {"two, the same", "Host: 127.0.0.1\r\nHost: 127.0.0.1\r\n", 400},
      {"two, one of them ours", "Host: attacker.example\r\nhost: localhost\r\n", 400},
      {"the longest name", "Host: " + longest + ".:9150\r\n", 421},
      {"an overlong name", "Host: a" + longest + "\r\n", 400},
      {"a name with a user", "Host: user@gamehost\r\n", 400},
      {"a path in it", "Host: gamehost/x\r\n", 400},
      {"a port that is no number", "Host: gamehost:x\r\n", 400},
      {"a port too large", "Host: gamehost:65536\r\n", 400},
      {"IPv6 without brackets", "Host: ::1\r\n", 400},
      {"brackets round a name", "Host: [gamehost]\r\n", 400},
      {"an unclosed bracket", "Host: [::1\r\n", 400},
      {"something after the brackets", "Host: [::1]x\r\n", 400},
      {"a space before the colon", "Host : attacker.example\r\n", 400},
      {"a folded line", "X-A: 1\r\n Host: attacker.example\r\n", 400},
      {"a line that is no header", "Host: 127.0.0.1\r\nnonsense\r\n", 400},
      {"a Host hidden in another header", "X-Host: attacker.example\r\nHost: 127.0.0.1\r\n", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    HttpRequestHead head;
    // Each row brings its own line ends; the request line and the closing blank line are added
    // here. The empty row is therefore a finished HTTP/1.1 request without a Host.
    const HeadState state = ParseRequestHead("GET /status.json HTTP/1.1\r\n" + r.head + "\r\n", head);
    if (r.refusal == 400) {
      EXPECT_EQ(state, HeadState::Malformed);
      // A malformed head has no host worth asking about, so ForThisHost is left out.
      continue;
    }
    ASSERT_EQ(state, HeadState::Complete);
    EXPECT_EQ(ForThisHost(head, kOwn), r.refusal == 0);
  }
}

TEST(HostCheck, TheHostKeptAndOldClients) {
  // One head serves all the parses below, so each of them must replace what the one before left in
  // it.
  HttpRequestHead head;
  ASSERT_EQ(ParseRequestHead("GET /sd HTTP/1.1\r\nHost: [::1]:9150\r\n\r\n", head), HeadState::Complete);
  // Kept without brackets and port, ready to be compared as an address.
  EXPECT_EQ(head.host, "::1");
  ASSERT_EQ(ParseRequestHead("GET /sd HTTP/1.1\r\nHost: GameHost:9150\r\n\r\n", head), HeadState::Complete);
  // The case stays as sent; ignoring it is left to the comparison.
  EXPECT_EQ(head.host, "GameHost");
  // HTTP/1.0 had no Host: a client that sends none is no browser's page,
  // and may be answered; one that does send it is held to it.
  ASSERT_EQ(ParseRequestHead("GET /metrics HTTP/1.0\r\n\r\n", head), HeadState::Complete);
  // The parse before this one left "GameHost" here, so this also proves that a parse clears an old
  // host.
  EXPECT_FALSE(head.host);
  EXPECT_TRUE(ForThisHost(head, kOwn));
  ASSERT_EQ(ParseRequestHead("GET / HTTP/1.0\r\nHost: attacker.example\r\n\r\n", head), HeadState::Complete);
  EXPECT_FALSE(ForThisHost(head, kOwn));
  EXPECT_EQ(ParseRequestHead("GET / HTTP/2.0\r\n\r\n", head), HeadState::Malformed);
  // A computer whose names could not be read answers its addresses and
  // localhost only; an empty name matches nothing.
  for (const char* host : {"127.0.0.1", "localhost", "[::1]"}) {
    ASSERT_EQ(ParseRequestHead(std::string("GET / HTTP/1.1\r\nHost: ") + host + "\r\n\r\n", head), HeadState::Complete);
    EXPECT_TRUE(ForThisHost(head, {})) << host;
  }
  // An empty name is refused even when the list holds an empty one, as it might after a failed
  // lookup. "." is the same case once the root's dot is taken off.
  EXPECT_FALSE(HostServed("", {""}));
  EXPECT_FALSE(HostServed(".", {"."}));
  EXPECT_FALSE(HostServed("gamehost", {}));
}
