#pragma once
#include <string>
#include <string_view>

#include "status/Figures.h"

namespace zn {

// The figures in Prometheus's text exposition format (version 0.0.4), every
// series labelled with the instance's service name, so one scrape
// configuration covers every copy on every host.

inline constexpr char kMetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";

// The program's code page to UTF-8, which the format requires. The texts
// come from the server, so they may be anything: what cannot be converted is
// the platform's business, never a failure.
using ToUtf8Fn = std::string (*)(std::string_view);

// A label value as the format quotes it: backslash, double quote and line
// feed escaped, nothing else touched.
std::string EscapeLabelValue(std::string_view utf8);

std::string MetricsText(const std::string& instanceName, const FiguresSnapshot& figures, ToUtf8Fn toUtf8);

}  // namespace zn
