#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "status/Exposition.h"
#include "status/Figures.h"
#include "status/HostPage.h"

namespace zn {

// The rules of the status endpoint's HTTP, apart from its sockets
// (status/MetricsFront_win.*): two resources, read-only, one request per
// connection, and three more of the whole host (status/HostPage.h), which
// need what /Status gathers. Nobody here is trusted: a request is bytes that
// may never end.

// A request whose head has not ended within this many bytes is refused.
inline constexpr size_t kMaxRequestBytes = 8192;

struct HttpRequestHead {
  std::string method;
  std::string path;  // the target without its query
  // What the Host header names (status/HostHeader.h); none only for an
  // HTTP/1.0 request without one.
  std::optional<std::string> host = std::nullopt;
};

enum class HeadState { Incomplete, Complete, TooLarge, Malformed };

// Looks at everything received so far on a connection. A head is malformed
// by the standard's rules for its Host too: two of them, one whose value is
// not host[:port], none under HTTP/1.1; and so is a header line that is no
// name and colon (a folded line, a space before the colon), which could hide
// a second Host.
HeadState ParseRequestHead(std::string_view received, HttpRequestHead& head);

// Whether a request may be answered at all: its Host is one HostServed
// allows, or it has none. Every browser sends one, so a request without it
// is no page's; the rebinding this stops needs a browser.
bool ForThisHost(const HttpRequestHead& head, const std::vector<std::string>& ownNames);

// Nothing an answer carries may load, run or be framed.
inline constexpr char kDenyAllCsp[] = "default-src 'none'; frame-ancestors 'none'";

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  // The page's own policy; every other answer forbids everything.
  std::string csp = kDenyAllCsp;
  bool operator==(const HttpAnswer&) const = default;
};

// What a request gets: /metrics and /health by GET, 405 for another method on
// them or the host's resources, 404 for any other path.
HttpAnswer Route(const HttpRequestHead& head, const std::string& instanceName, const FiguresSnapshot& figures,
                 ToUtf8Fn toUtf8);
// A GET of the host's page, /status.json or /sd: answered by HostRoute once
// the host is gathered, never by Route.
bool NeedsHost(const HttpRequestHead& head);
// What the request came in on, for /sd's any-address.
HttpAnswer HostRoute(const HttpRequestHead& head, const std::vector<InstanceStatus>& host, const PageContext& context,
                     std::string_view arrivedOn);
// What a request that cannot be answered gets, by its state.
HttpAnswer Refusal(HeadState state);
// The answer for a request for a name that is not this computer's: 421, this
// endpoint is not the one for that name (a 403 would say the client may not,
// where the truth is that it has come to the wrong place).
HttpAnswer Misdirected();
// The answer for a client beyond the connections served at once.
HttpAnswer Busy();
// The answer for an address that connects more often than its bound.
HttpAnswer TooMany();

// Status line, the headers (the connection closes after every answer; no
// answer is kept, sniffed or framed) and the body.
std::string EncodeResponse(const HttpAnswer& answer);

}  // namespace zn
