#pragma once
#include <cstddef>
#include <string>
#include <string_view>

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
};

enum class HeadState { Incomplete, Complete, TooLarge, Malformed };

// Looks at everything received so far on a connection.
HeadState ParseRequestHead(std::string_view received, HttpRequestHead& head);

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
// The answer for a client beyond the connections served at once.
HttpAnswer Busy();

// Status line, the headers (the connection closes after every answer; no
// answer is kept, sniffed or framed) and the body.
std::string EncodeResponse(const HttpAnswer& answer);

}  // namespace zn
