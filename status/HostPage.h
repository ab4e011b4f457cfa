#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "status/StatusReport.h"

namespace zn {

// The host at a glance: one read-only page of every copy on the host, and
// the list of their /metrics endpoints for Prometheus's HTTP discovery,
// built from what /Status gathers. Everything the game server chose (its
// name, map, box texts, log lines) is escaped where it is written; the page
// has no action of any kind, since nobody logs in to it.

// How often the page refreshes itself.
inline constexpr int kPageRefreshSeconds = 5;

struct PageContext {
  int64_t now = 0;  // seconds since 1970
  LocalTimeFn localTime = nullptr;
  ToUtf8Fn toUtf8 = nullptr;
  // Fresh for every answer: the page's own style and script carry it, and
  // nothing else on the page may run or style.
  std::string nonce;
  // The copy whose endpoint serves the page, named on it: a wall-mounted tab
  // says whose data it shows, and whose endpoint it lost.
  std::string servedBy;
};

std::string HostPageHtml(const std::vector<InstanceStatus>& instances, const PageContext& context);
// The page's Content-Security-Policy: no source outside the page, its own
// style and script by the nonce, fetches only back to this endpoint.
std::string HostPageCsp(std::string_view nonce);

// Text for HTML, in an element or a quoted attribute.
std::string EscapeHtml(std::string_view utf8);

// Why a server does not run, in the program's code page; empty when it runs.
std::string WhyNotRunning(const InstanceStatus& instance);

// [{"targets":["<address>:<port>"],"labels":{...}}, ...]: each copy whose
// settings name an endpoint. A copy listening on every address is reached
// at the one this request came in on.
std::string ServiceDiscoveryJson(const std::vector<InstanceStatus>& instances, std::string_view arrivedOn,
                                 ToUtf8Fn toUtf8);
// The address a scraper reaches a copy at: its settings' dotted address
// (loopback when they name none, read by DottedQuad as the endpoint reads
// what it binds), the request's own for the any-address.
std::string TargetAddress(std::string_view settingsText, std::string_view arrivedOn);

}  // namespace zn
