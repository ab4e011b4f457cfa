#include "process/Placement.h"

#include <iterator>

#include "framework/AnsiText.h"

namespace zn {
namespace {

constexpr int kMaxCores = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view e) {
  while (!e.empty() && IsBlank(e.front())) e.remove_prefix(1);
  while (!e.empty() && IsBlank(e.back())) e.remove_suffix(1);
  return e;
}

// A core number of at most two digits below 64; none for anything else.
std::optional<int> CoreOf(std::string_view e) {
  e = Trimmed(e);
  if (e.empty() || e.size() > 2) return std::nullopt;
  int n = 0;
  for (char c : e) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n >= kMaxCores) return std::nullopt;
  return n;
}

// The cores one entry names: one core, or a range "lo-hi" with lo <= hi.
std::optional<uint64_t> EntryMask(std::string_view e) {
  const size_t dash = e.find('-');
  const std::optional<int> lo = CoreOf(e.substr(0, dash));
  const std::optional<int> hi = dash == std::string_view::npos ? lo : CoreOf(e.substr(dash + 1));
  if (!lo || !hi || *lo > *hi) return std::nullopt;
  const uint64_t upTo = *hi == kMaxCores - 1 ? ~uint64_t{0} : (uint64_t{1} << (*hi + 1)) - 1;
  return upTo & ~((uint64_t{1} << *lo) - 1);
}

struct Word {
  const char* word;
  uint32_t priorityClass;
};
constexpr Word kWords[] = {{"低", kIdlePriority},
                           {"低于正常", kBelowNormalPriority},
                           {"正常", kNormalPriority},
                           {"高于正常", kAboveNormalPriority},
                           {"高", kHighPriority}};

}  // namespace

CoreList ReadCoreList(std::string_view original) {
  const std::string ascii = WithAsciiForms(original);
  const std::string_view text = ascii;
  CoreList r;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string_view entry = text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    if (const std::optional<uint64_t> m = EntryMask(entry))
      r.mask |= *m;
    else if (!Trimmed(entry).empty())
      r.leftOut.emplace_back(Trimmed(entry));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return r;
}

std::string CoresText(uint64_t mask) {
  std::string out;
  for (int i = 0; i < kMaxCores;) {
    if (!(mask >> i & 1)) {
      ++i;
      continue;
    }
    int j = i;
    while (j + 1 < kMaxCores && (mask >> (j + 1) & 1)) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(i);
    if (j > i) {
      out += '-';
      out += std::to_string(j);
    }
    i = j + 1;
  }
  return out.empty() ? "-" : out;
}

std::optional<uint32_t> PriorityClassOf(std::string_view word) {
  word = Trimmed(word);
  for (const Word& w : kWords)
    if (word == w.word) return w.priorityClass;
  return std::nullopt;
}

const char* PriorityWord(uint32_t priorityClass) {
  for (const Word& w : kWords)
    if (w.priorityClass == priorityClass) return w.word;
  return "";
}

TPlacement PlacementOf(std::string_view cores, std::string_view priority, uint64_t systemCores) {
  TPlacement p;
  if (const uint64_t mask = ReadCoreList(cores).mask & systemCores) p.affinity = mask;
  p.priorityClass = PriorityClassOf(priority);
  return p;
}

}  // namespace zn
