// Fuzz target: the status endpoint's request head, its Host and routing,
// fed as a client sends it, in pieces of any size, exactly as the endpoint
// looks at everything received after each piece; and the readings of an
// address and a Host value on the bytes themselves.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "status/AddressText.h"
#include "status/HostHeader.h"
#include "status/HostPage.h"
#include "status/HttpFront.h"

namespace {

std::string Identity(std::string_view s) { return std::string(s); }
std::string Midnight(int64_t) { return "2026-11-01 00:00:00"; }

const std::vector<std::string> kOwnNames = {"GAMEHOST", "gamehost", "gamehost.corp.example"};

void CheckAnswer(const zn::HttpAnswer& a) {
  FUZZ_CHECK(a.status == 200 || a.status == 400 || a.status == 404 || a.status == 405 || a.status == 421 ||
                 a.status == 431 || a.status == 503,
             "status %d", a.status);
  const std::string wire = zn::EncodeResponse(a);
  const size_t end = wire.find("\r\n\r\n");
  FUZZ_CHECK(end != std::string::npos && wire.substr(end + 4) == a.body, "the body is not what follows the head");
  FUZZ_CHECK(wire.find("Content-Length: " + std::to_string(a.body.size()) + "\r\n") < end, "length");
}

// A dotted quad reads back as the very text it came from: one text, one
// address, whoever reads it.
void CheckAddressText(const std::string& text) {
  if (const auto quad = zn::DottedQuad(text)) {
    char back[16];
    std::snprintf(back, sizeof back, "%u.%u.%u.%u", (*quad)[0], (*quad)[1], (*quad)[2], (*quad)[3]);
    FUZZ_CHECK(text == back, "%s read as %s", text.c_str(), back);
  }
  if (zn::Ipv6Literal(text)) {
    FUZZ_CHECK(text.size() >= 2 && text.size() <= 45, "an IPv6 literal of %zu bytes", text.size());
    for (char c : text)
      FUZZ_CHECK(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.', "%s", text.c_str());
  }
}

// The host a head kept is one a Host header could carry, and carried again
// it is the same host.
void CheckHost(const std::string& host) {
  const bool v6 = host.find(':') != std::string::npos;
  FUZZ_CHECK(v6 ? zn::Ipv6Literal(host) : host.size() <= zn::kMaxHostName + 1, "host %s", host.c_str());
  const std::string again = "GET / HTTP/1.1\r\nHost: " + (v6 ? "[" + host + "]" : host) + ":9150\r\n\r\n";
  zn::HttpRequestHead head;
  FUZZ_CHECK(zn::ParseRequestHead(again, head) == zn::HeadState::Complete && head.host == host, "host %s again",
             host.c_str());
  if (zn::HostServed(host, kOwnNames) && !v6 && !zn::DottedQuad(host)) {
    std::string lower;
    for (char c : host) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!lower.empty() && lower.back() == '.') lower.pop_back();
    FUZZ_CHECK(lower == "localhost" || lower == "gamehost" || lower == "gamehost.corp.example", "served %s",
               host.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const uint8_t piece = in.Byte() % 64 + 1;  // bytes a recv brings
  zn::FiguresSnapshot figures;
  figures.running = in.Byte() & 1;
  const std::string request = in.Rest();
  CheckAddressText(request);
  if (const std::optional<std::string> host = zn::HostOfHeader(request)) CheckHost(*host);

  std::string received;
  for (size_t at = 0; at < request.size(); at += piece) {
    received += request.substr(at, piece);
    zn::HttpRequestHead head;
    const zn::HeadState state = zn::ParseRequestHead(received, head);
    if (state == zn::HeadState::Incomplete) {
      FUZZ_CHECK(received.size() < zn::kMaxRequestBytes, "an incomplete head of %zu bytes kept", received.size());
      continue;
    }
    if (state != zn::HeadState::Complete) {
      CheckAnswer(zn::Refusal(state));
      break;
    }
    FUZZ_CHECK(!head.path.empty() && head.path[0] == '/' && head.path.find('?') == std::string::npos,
               "path %s", head.path.c_str());
    FUZZ_CHECK(!head.method.empty(), "no method");
    for (char c : head.method) FUZZ_CHECK(c >= 'A' && c <= 'Z', "method %s", head.method.c_str());
    if (head.host) CheckHost(*head.host);
    if (!zn::ForThisHost(head, kOwnNames)) {
      FUZZ_CHECK(head.host && !zn::DottedQuad(*head.host), "refused %s", head.host->c_str());
      CheckAnswer(zn::Misdirected());
      break;
    }
    // As the endpoint does: the host's resources once the host is gathered,
    // here a host of no copies.
    if (zn::NeedsHost(head)) {
      const zn::PageContext page{1'700'000'000, Midnight, Identity, "0123456789abcdef0123456789abcdef"};
      CheckAnswer(zn::HostRoute(head, {}, page, "127.0.0.1"));
      break;
    }
    const zn::HttpAnswer a = zn::Route(head, "ZNTP", figures, Identity);
    CheckAnswer(a);
    const bool known = head.path == "/metrics" || head.path == "/health" || head.path == "/" ||
                       head.path == "/sd" || head.path == "/status.json";
    FUZZ_CHECK(known ? a.status != 404 : a.status == 404, "routed %s to %d", head.path.c_str(), a.status);
    break;
  }
  return 0;
}
