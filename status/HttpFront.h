#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "status/Exposition.h"
#include "status/Figures.h"

namespace zn {

// The rules of the status endpoint's HTTP, apart from its sockets
// (status/MetricsFront_win.*): two resources, read-only, one request per
// connection. Nobody here is trusted: a request is bytes that may never end.

// A request whose head has not ended within this many bytes is refused.
inline constexpr size_t kMaxRequestBytes = 8192;

struct HttpRequestHead {
  std::string method;
  std::string path;  // the target without its query
};

enum class HeadState { Incomplete, Complete, TooLarge, Malformed };

// Looks at everything received so far on a connection.
HeadState ParseRequestHead(std::string_view received, HttpRequestHead& head);

struct HttpAnswer {
  int status = 200;
  std::string contentType = "text/plain; charset=utf-8";
  std::string body;
  bool operator==(const HttpAnswer&) const = default;
};

// What a request gets: /metrics and /health by GET, 405 for another method on
// them, 404 for any other path.
HttpAnswer Route(const HttpRequestHead& head, const std::string& instanceName, const FiguresSnapshot& figures,
                 ToUtf8Fn toUtf8);
// What a request that cannot be answered gets, by its state.
HttpAnswer Refusal(HeadState state);
// The answer for a client beyond the connections served at once.
HttpAnswer Busy();

// Status line, the headers (the connection closes after every answer) and
// the body.
std::string EncodeResponse(const HttpAnswer& answer);

}  // namespace zn
