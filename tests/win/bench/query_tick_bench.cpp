// Benchmark: what one watch tick's query costs with the feature on: taking
// the replies that arrived, deciding, sending the next request, over the real
// socket. Against the stand-in answering, and against a port nobody listens
// on. Prints figures; asserts nothing. Not run by ctest:
//   tests/wine/run-in-wine.sh build/win64/bin/win_query_tick_bench.exe [ticks]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hang/HangCheck.h"
#include "query/UdpQuery_win.h"
#include "support/GuardedServer.h"
#include "support/WinTest.h"

namespace {

void Measure(const char* what, uint16_t port, int ticks) {
  zn::UdpQueryChannel channel;
  zn::HangCheck check(channel, [] { return static_cast<uint64_t>(GetTickCount64()); });
  zn::HangSettings s{true, port, zn::kMaxSeconds, zn::kMaxSeconds};
  check.Launched();
  LARGE_INTEGER freq, a, b;
  QueryPerformanceFrequency(&freq);
  std::vector<double> us;
  us.reserve(ticks);
  for (int i = 0; i < ticks; ++i) {
    QueryPerformanceCounter(&a);
    check.Tick(s);
    QueryPerformanceCounter(&b);
    us.push_back(1e6 * static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(freq.QuadPart));
    Sleep(1);  // time for the answer; a real tick waits a second
  }
  std::sort(us.begin(), us.end());
  printf("%-22s ticks=%d  median=%.1f us  p99=%.1f us  max=%.1f us\n", what, ticks, us[us.size() / 2],
         us[us.size() * 99 / 100], us.back());
}

}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? atoi(argv[1]) : 2000;
  const std::string dir = wt::MakeFolder("query_bench");
  wt::InstallProgram(dir);
  const uint16_t port = wt::FreeUdpPort();
  wt::Process server = wt::Start("\"" + dir + "HLDS.EXE\" -port " + std::to_string(port), dir);
  Sleep(1500);  // the responder binds its port
  Measure("stand-in answering", port, ticks);
  Measure("nobody listening", static_cast<uint16_t>(port + 1), ticks);
  server.Kill();
  server.Wait(5000);
  return 0;
}
