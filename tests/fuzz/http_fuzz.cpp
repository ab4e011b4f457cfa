// Fuzz target: the status endpoint's request head and routing, fed as a
// client sends it, in pieces of any size, exactly as the endpoint looks at
// everything received after each piece.
#include <cstdint>
#include <string>

#include "FuzzBytes.h"
#include "status/HostPage.h"
#include "status/HttpFront.h"

namespace {

std::string Identity(std::string_view s) { return std::string(s); }
std::string Midnight(int64_t) { return "2026-11-01 00:00:00"; }

void CheckAnswer(const zn::HttpAnswer& a) {
  FUZZ_CHECK(a.status == 200 || a.status == 400 || a.status == 404 || a.status == 405 || a.status == 431 ||
                 a.status == 503,
             "status %d", a.status);
  const std::string wire = zn::EncodeResponse(a);
  const size_t end = wire.find("\r\n\r\n");
  FUZZ_CHECK(end != std::string::npos && wire.substr(end + 4) == a.body, "the body is not what follows the head");
  FUZZ_CHECK(wire.find("Content-Length: " + std::to_string(a.body.size()) + "\r\n") < end, "length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const uint8_t piece = in.Byte() % 64 + 1;  // bytes a recv brings
  zn::FiguresSnapshot figures;
  figures.running = in.Byte() & 1;
  const std::string request = in.Rest();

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
