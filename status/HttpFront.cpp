/*
 * Turns the bytes of one connection into a request head, picks the answer for it and writes that
 * answer out as HTTP text, touching no socket and keeping no state between calls. The caller
 * parses first, and goes on only with a complete head; it then checks the Host, and asks NeedsHost
 * before choosing between Route, which answers at once, and HostRoute, which needs the gathered
 * instances. Whatever the outcome, the result is an HttpAnswer that EncodeResponse turns into the
 * bytes to send.
 */
#include "status/HttpFront.h"

#include <algorithm>

#include "status/HostHeader.h"

namespace zn {
namespace {

// A status missing here still goes out, with the phrase "Error", so a new one needs its own case.
const char* Reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 421: return "Misdirected Request";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
  }
  return "Error";
}

// Leaves csp out, so these answers keep the struct's default policy, which denies everything.
HttpAnswer Plain(int status, std::string body) { return {status, "text/plain; charset=utf-8", std::move(body)}; }

// HostPath reads this list for both NeedsHost and Route's 405. A path added here also needs a
// branch in HostRoute, or it gets the HTML page.
constexpr const char* kHostPaths[] = {"/", "/status.json", "/sd"};

bool HostPath(const std::string& path) {
  for (const char* p : kHostPaths)
    if (path == p) return true;
  return false;
}

// A method in lower case fails here, so it ends as a 400 and not as Route's 405.
bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < 'A' || c > 'Z') return false;  // methods are upper-case letters
  return true;
}

// A header's name: the standard's token characters.
bool FieldName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos))
      return false;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The header lines after the request line, up to the blank one: only the
// Host is kept, but every line must be a header's.
bool ReadHeaders(std::string_view lines, bool hostRequired, std::optional<std::string>& host) {
  while (!lines.empty()) {
    const size_t next = lines.find('\n');
    std::string_view line = lines.substr(0, next);
    // The last line has no newline, since the caller cuts the block before the blank line; the
    // view is then emptied, which ends the loop.
    lines.remove_prefix(next == std::string_view::npos ? lines.size() : next + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !FieldName(line.substr(0, colon))) return false;
    if (!HostFieldName(line.substr(0, colon))) continue;
    if (host) return false;  // two Hosts: which one a client meant is anyone's guess
    host = HostOfHeader(Trimmed(line.substr(colon + 1)));
    if (!host) return false;
  }
  return host || !hostRequired;
}

}  // namespace

HeadState ParseRequestHead(std::string_view received, HttpRequestHead& head) {
  // The end of the head, CRLF CRLF or (from a lax client) LF LF, whichever
  // comes first.
  const size_t crlf = received.find("\r\n\r\n");
  const size_t lf = received.find("\n\n");
  // npos is the largest size_t, so the minimum is the one that was found, and npos only when
  // neither was.
  const size_t end = std::min(crlf, lf);
  // An end beyond the limit implies at least that many bytes received, so that case gives TooLarge
  // too, never Incomplete.
  if (end == std::string_view::npos || end > kMaxRequestBytes)
    return received.size() >= kMaxRequestBytes ? HeadState::TooLarge : HeadState::Incomplete;
  const size_t lineEnd = received.find('\n');
  const std::string_view line = received.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return HeadState::Malformed;
  std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string_view version = line.substr(sp2 + 1);
  if (!version.empty() && version.back() == '\r') version.remove_suffix(1);
  if (!IsToken(method) || target.empty() || target[0] != '/' || version.substr(0, 5) != "HTTP/")
    return HeadState::Malformed;
  std::optional<std::string> host;
  // Without headers the end is not past the first newline: in "GET / HTTP/1.0\r\n\r\n" end is 14
  // and lineEnd 15, and the unsigned length would wrap round.
  const std::string_view headers = end > lineEnd ? received.substr(lineEnd + 1, end - lineEnd - 1) : "";
  // Any version text other than exactly "HTTP/1.0" must bring a Host.
  if (!ReadHeaders(headers, version != "HTTP/1.0", host)) return HeadState::Malformed;
  // The caller's head is written only from here on, so a failed parse leaves it as it was.
  head.method.assign(method);
  // "/sd?x=1" becomes "/sd"; without a query, find gives npos and the whole target is kept.
  head.path.assign(target.substr(0, target.find('?')));
  head.host = std::move(host);
  return HeadState::Complete;
}

bool ForThisHost(const HttpRequestHead& head, const std::vector<std::string>& ownNames) {
  return !head.host || HostServed(*head.host, ownNames);
}

HttpAnswer Route(const HttpRequestHead& head, const std::string& instanceName, const FiguresSnapshot& figures,
                 ToUtf8Fn toUtf8) {
  const bool metrics = head.path == "/metrics";
  const bool health = head.path == "/health";
  // A GET of a host path would get this 405 as well, which is why NeedsHost has to be asked first.
  if (!metrics && !health) return HostPath(head.path) ? Plain(405, "only GET\n") : Plain(404, "not found\n");
  if (head.method != "GET") return Plain(405, "only GET\n");
  // Answers 200 even when the server is down; only /health tells that by its status.
  if (metrics) return {200, kMetricsContentType, MetricsText(instanceName, figures, toUtf8)};
  if (figures.Healthy()) return Plain(200, "ok\n");
  return Plain(503, figures.running ? "server not answering\n" : "server not running\n");
}

bool NeedsHost(const HttpRequestHead& head) { return head.method == "GET" && HostPath(head.path); }

HttpAnswer HostRoute(const HttpRequestHead& head, const std::vector<InstanceStatus>& host, const PageContext& context,
                     std::string_view arrivedOn) {
  if (head.path == "/sd") return {200, "application/json", ServiceDiscoveryJson(host, arrivedOn, context.toUtf8)};
  if (head.path == "/status.json")
    return {200, "application/json", StatusJson(host, context.localTime, context.toUtf8)};
  // The same nonce goes into the page and its policy; were they to differ, the browser would block
  // the page's style and script.
  return {200, "text/html; charset=utf-8", HostPageHtml(host, context), HostPageCsp(context.nonce)};
}

HttpAnswer Refusal(HeadState state) {
  return state == HeadState::TooLarge ? Plain(431, "request too large\n") : Plain(400, "bad request\n");
}

HttpAnswer Misdirected() { return Plain(421, "not this computer's name\n"); }

HttpAnswer Busy() { return Plain(503, "busy\n"); }

HttpAnswer TooMany() { return Plain(429, "too many requests from this address\n"); }

std::string EncodeResponse(const HttpAnswer& a) {
  std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + Reason(a.status) + "\r\n";
  out += "Content-Type: " + a.contentType + "\r\n";
  // The length counts bytes, not characters, which is what the header requires for UTF-8 text.
  out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n";
  if (a.status == 405) out += "Allow: GET\r\n";
  out += "Content-Security-Policy: " + a.csp + "\r\n";
  out += "X-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\n";
  out += "Connection: close\r\n\r\n";
  out += a.body;
  return out;
}

}  // namespace zn
