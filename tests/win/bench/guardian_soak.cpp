// Soak benchmark: the guardian relaunching a server that exits at once, N
// times (default 1000, about one per second), with the guardian process's
// handle count and private bytes along the way. Prints figures; asserts
// nothing. Run by scripts/soak.sh, not by ctest; scripts/bench.sh runs the
// same soak as one line of its table.
#include <cstdio>
#include <cstdlib>

#include "bench/Soak.h"

int main(int argc, char** argv) {
  const size_t target = argc > 1 ? strtoul(argv[1], nullptr, 10) : 1000;
  const bench::SoakResult r = bench::Soak(target, "soak", stdout);
  if (!r.error.empty()) {
    fprintf(stderr, "soak: %s\n", r.error.c_str());
    return 1;
  }
  printf("change: handles %+ld, private %+ld KiB, %.2f relaunches per second\n",
         static_cast<long>(r.after.handles) - static_cast<long>(r.before.handles),
         (static_cast<long>(r.after.privateBytes) - static_cast<long>(r.before.privateBytes)) / 1024,
         r.relaunches / (r.ms / 1000.0));
  return 0;
}
