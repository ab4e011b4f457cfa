#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// Where and how a created process runs: the logical processors it may use
// and its priority class, both applied before its first instruction runs.
// None set, the process is created as the platform creates any.
struct TPlacement {
  std::optional<uint64_t> affinity;       // a mask of cores, never 0
  std::optional<uint32_t> priorityClass;  // one of the classes below
  bool Any() const { return affinity || priorityClass; }
  bool operator==(const TPlacement&) const = default;
};

// The platform's priority classes (the *_PRIORITY_CLASS values). Real-time
// is not among them: a server at that class can starve the system itself.
inline constexpr uint32_t kIdlePriority = 0x00000040;
inline constexpr uint32_t kBelowNormalPriority = 0x00004000;
inline constexpr uint32_t kNormalPriority = 0x00000020;
inline constexpr uint32_t kAboveNormalPriority = 0x00008000;
inline constexpr uint32_t kHighPriority = 0x00000080;

// The cores a list names ("2", "0,1", "4-7", "0-1, 6"; the full-width forms a
// Chinese input method types count as ASCII), and its entries that name no
// core, as read: junk, a range backwards, a core past the 64 one mask holds.
struct CoreList {
  uint64_t mask = 0;
  std::vector<std::string> leftOut;
};
CoreList ReadCoreList(std::string_view text);
// "0-3, 6" for a mask; "-" for none.
std::string CoresText(uint64_t mask);

// The class a word names (低, 低于正常, 正常, 高于正常, 高; blanks around it
// allowed), or none for any other text.
std::optional<uint32_t> PriorityClassOf(std::string_view word);
// The word of a class, "" for one that is none of the five.
const char* PriorityWord(uint32_t priorityClass);

// The placement the two settings ask for on a host whose cores are
// systemCores: only cores it has count, and a list that names none of them is
// no affinity at all; an unknown word is no priority.
TPlacement PlacementOf(std::string_view cores, std::string_view priority, uint64_t systemCores);

}  // namespace zn
