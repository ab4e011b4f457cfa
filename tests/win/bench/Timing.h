#pragma once
// Clocks and summaries for the benchmarks: process times in the system's
// 100 ns clock, so a kill and the next start compare directly, and
// nearest-rank percentiles.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

inline LONGLONG AsTime(const FILETIME& ft) {
  return static_cast<LONGLONG>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

inline LONGLONG Now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  return AsTime(ft);
}

// When the system created pid (0 when it cannot be opened).
inline LONGLONG CreatedAt(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return 0;
  FILETIME c, e, k, u;
  LONGLONG t = GetProcessTimes(h, &c, &e, &k, &u) ? AsTime(c) : 0;
  CloseHandle(h);
  return t;
}

// When the ended process behind h ended; now when the system does not say.
inline LONGLONG EndedAt(HANDLE h) {
  FILETIME c, e, k, u;
  if (GetProcessTimes(h, &c, &e, &k, &u) && AsTime(e) != 0) return AsTime(e);
  return Now();
}

inline double Ms(LONGLONG ticks100ns) { return ticks100ns / 10000.0; }

struct Stats {
  size_t n = 0;
  double median = 0, p90 = 0, max = 0;
};

inline Stats Summarise(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  auto rank = [&](double p) { return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size() + 0.999999) - 1)]; };
  s.median = rank(0.5);
  s.p90 = rank(0.9);
  s.max = v.back();
  return s;
}

inline std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
inline std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

inline void Progress(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
inline void Progress(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  fflush(stderr);
}

}  // namespace bench
