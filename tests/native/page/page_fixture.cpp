// Writes the host page of a small host, as the endpoint would answer it, for
// the browser test of the page's own script (page-refresh.sh): two copies,
// the first with a long log box whose newest line is last. The page goes to
// argv[1], its Content-Security-Policy to argv[2].
#include <fstream>
#include <string>

#include "Utf8.h"
#include "status/HostPage.h"

using namespace zn;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  InstanceStatus a;
  a.service = "ZNTP";
  a.state = kServiceRunningState;
  a.serverFolder = "C:\\cs";
  a.source = FiguresSource::Guardian;
  a.figures.running = true;
  a.figures.uptimeMs = 60000;
  a.figures.lastEnd = LastEnd{1700000000, RestartReason::Ended, 7};
  for (int i = 1; i <= 40; ++i) a.figures.lastLines.push_back("line " + std::to_string(i) + (i == 40 ? " newest" : ""));
  InstanceStatus b = a;
  b.service = "ZNTP2";
  b.serverFolder = "D:\\cs2";
  b.figures.lastLines.clear();
  const PageContext c{1700003600, [](int64_t) { return std::string("12:00:00"); },
                      [](std::string_view gbk) { return GbkToUtf8(gbk); }, "0123456789abcdef0123456789abcdef",
                      "ZNTP"};
  std::ofstream(argv[1], std::ios::binary) << HostPageHtml({a, b}, c);
  std::ofstream(argv[2], std::ios::binary) << HostPageCsp(c.nonce);
  return 0;
}
