/*
 * Decides by text alone whether a path lies at or below a root and by attribute bits alone whether
 * an opened object may be used; nothing here touches the disk. InsideFolder and PartsBelow both go
 * through After, which strips long-path prefixes, splits both paths into components and compares
 * them pairwise. PartsBelow then holds each remaining part to PlainName.
 */
#include "framework/HeldPath.h"

namespace zn {
namespace {

bool Separator(wchar_t c) { return c == L'\\' || c == L'/'; }

wchar_t Folded(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

// Either separator matches the other here, so the prefix tests below also accept forward slashes.
bool StartsFolded(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const wchar_t a = Separator(text[i]) ? L'\\' : Folded(text[i]);
    const wchar_t b = Separator(prefix[i]) ? L'\\' : Folded(prefix[i]);
    if (a != b) return false;
  }
  return true;
}

// The path without the long-path prefix: "\\?\C:\x" is "C:\x", "\\?\UNC\h\s"
// is "\\h\s" (kept with one leading separator less, as both sides are cut
// the same way), "\??\" as the native form gives it.
std::wstring_view Unprefixed(std::wstring_view p) {
  // Tested before the shorter prefix, which it also begins with: cut by four, "\\?\UNC\h\s" would
  // keep "UNC" as its first component and never match "\\h\s".
  if (StartsFolded(p, L"\\\\?\\UNC\\")) return p.substr(7);
  if (StartsFolded(p, L"\\\\?\\") || StartsFolded(p, L"\\??\\")) return p.substr(4);
  if (p.size() >= 2 && Separator(p[0]) && Separator(p[1])) return p.substr(1);
  return p;
}

// The components, doubled separators folded.
std::vector<std::wstring_view> Components(std::wstring_view p) {
  std::vector<std::wstring_view> out;
  size_t at = 0;
  while (at < p.size()) {
    while (at < p.size() && Separator(p[at])) ++at;
    size_t end = at;
    while (end < p.size() && !Separator(p[end])) ++end;
    // Trailing separators leave at equal to end and add nothing, so "C:\\a\" gives "C:" and "a".
    if (end > at) out.push_back(p.substr(at, end - at));
    at = end;
  }
  return out;
}

bool SameFolded(std::wstring_view a, std::wstring_view b) { return a.size() == b.size() && StartsFolded(a, b); }

// The parts of path after those of root; none when root's are not its start.
std::optional<std::vector<std::wstring_view>> After(std::wstring_view root, std::wstring_view path) {
  const auto r = Components(Unprefixed(root));
  const auto p = Components(Unprefixed(path));
  // A root without components would be the start of every path, so it contains nothing.
  if (r.empty() || p.size() < r.size()) return std::nullopt;
  for (size_t i = 0; i < r.size(); ++i)
    if (!SameFolded(r[i], p[i])) return std::nullopt;
  return std::vector<std::wstring_view>(p.begin() + static_cast<std::ptrdiff_t>(r.size()), p.end());
}

}  // namespace

const char* RefusalName(Refusal r) {
  switch (r) {
    case Refusal::None: return "none";
    case Refusal::Missing: return "missing";
    case Refusal::Link: return "link";
    case Refusal::Outside: return "outside";
    case Refusal::NotPlain: return "not-plain";
    case Refusal::BadName: return "bad-name";
    case Refusal::Failed: return "failed";
  }
  return "failed";
}

bool InsideFolder(std::wstring_view root, std::wstring_view path) {
  const auto rest = After(root, path);
  if (!rest) return false;
  // A final path holds no "." or ".." parts; one that does is not trusted.
  for (auto part : *rest)
    if (part == L"." || part == L"..") return false;
  return true;
}

bool PlainName(std::wstring_view name) {
  if (name.empty() || name == L"." || name == L"..") return false;
  for (wchar_t c : name)
    if (Separator(c) || c == L':' || c == L'*' || c == L'?' || c == L'\0') return false;
  return true;
}

std::optional<std::vector<std::wstring>> PartsBelow(std::wstring_view root, std::wstring_view path) {
  const auto rest = After(root, path);
  if (!rest) return std::nullopt;
  std::vector<std::wstring> out;
  for (auto part : *rest) {
    // One bad part refuses the whole path: below C:\srv, "C:\srv\a\..\b" gives none, not "a" and
    // "b".
    if (!PlainName(part)) return std::nullopt;
    out.emplace_back(part);
  }
  return out;
}

Refusal JudgeFolder(uint32_t attributes, bool inside) {
  // A junction carries both bits (0x410), so the link test has to come before the folder test
  // would let it through.
  if (attributes & kAttributeLink) return Refusal::Link;
  if (!(attributes & kAttributeFolder)) return Refusal::NotPlain;
  if (!inside) return Refusal::Outside;
  return Refusal::None;
}

Refusal JudgeFile(uint32_t attributes) {
  if (attributes & kAttributeLink) return Refusal::Link;
  if (attributes & kAttributeFolder) return Refusal::NotPlain;
  return Refusal::None;
}

}  // namespace zn
