/*
 * Turns the text of a core list and a priority word into a 64-bit affinity mask and a priority
 * class, and back into text. PlacementOf joins the two readers: ReadCoreList ORs together the
 * masks of the entries it can read and hands back the rest, and PriorityClassOf searches the word
 * table that PriorityWord searches the other way.
 */
#include "process/Placement.h"

#include "framework/AnsiText.h"

namespace zn {
namespace {

constexpr int kMaxCores = 64;

// A core number of at most two digits below 64; none for anything else.
std::optional<int> CoreOf(std::string_view e) {
  e = TrimBlanks(e);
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
  // Core 63 is a case of its own because shifting a 64-bit value by 64 is undefined. For "2-3",
  // upTo is binary 1111, and clearing the bits below core 2 leaves 1100.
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
  CoreList r;
  for (std::string& entry : ListEntries(original)) {
    if (const std::optional<uint64_t> m = EntryMask(entry))
      r.mask |= *m;
    else
      r.leftOut.push_back(std::move(entry));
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
    // j stops at the last core of the run, so mask binary 101110 gives "1-3, 5".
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
  word = TrimBlanks(word);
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
  // Cores the system lacks are dropped: cores 0 and 9 against systemCores 0xF give mask 1. When
  // none remain, affinity is not assigned.
  if (const uint64_t mask = ReadCoreList(cores).mask & systemCores) p.affinity = mask;
  p.priorityClass = PriorityClassOf(priority);
  return p;
}

}  // namespace zn
