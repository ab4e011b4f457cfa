#include "framework/AnsiText.h"

namespace zn {

bool GbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

size_t CharSize(std::string_view text, size_t at, LeadByteRule isLead) {
  return at + 1 < text.size() && isLead(static_cast<unsigned char>(text[at])) ? 2 : 1;
}

namespace {
// A walk always starts at the text's first byte: only from there is it known
// which bytes are trail bytes.
bool SingleByteOf(std::string_view text, size_t at, size_t size, std::string_view chars) {
  return size == 1 && chars.find(text[at]) != std::string_view::npos;
}
}  // namespace

size_t FindFirstChar(std::string_view text, std::string_view chars, LeadByteRule isLead) {
  for (size_t i = 0, size; i < text.size(); i += size) {
    size = CharSize(text, i, isLead);
    if (SingleByteOf(text, i, size, chars)) return i;
  }
  return std::string_view::npos;
}

size_t FindLastChar(std::string_view text, std::string_view chars, LeadByteRule isLead) {
  // Walks to the end and keeps the latest match: under GbkLeadByte, bytes 81 5C 5C searched for a
  // backslash give 2, as the first 5C is a trail byte.
  size_t last = std::string_view::npos;
  for (size_t i = 0, size; i < text.size(); i += size) {
    size = CharSize(text, i, isLead);
    if (SingleByteOf(text, i, size, chars)) last = i;
  }
  return last;
}

std::string FolderPart(std::string_view path, LeadByteRule isLead, std::string_view separators) {
  size_t slash = FindLastChar(path, separators, isLead);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string NamePart(std::string_view path, LeadByteRule isLead, std::string_view separators) {
  size_t slash = FindLastChar(path, separators, isLead);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string LowerLettersFrom(std::string text, size_t firstChar, LeadByteRule isLead) {
  size_t n = 0;
  for (size_t i = 0, size; i < text.size(); i += size, ++n) {
    size = CharSize(text, i, isLead);
    // n counts characters and i counts bytes, so with firstChar 1 a leading double-byte character
    // is skipped and folding starts at byte 2.
    if (n >= firstChar && size == 1 && text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
  return text;
}

namespace {
// GBK's full-width forms: 0xA3 then 0xB0 + digit, 0xBA for the colon, 0xAC
// for the comma and 0xAD for the hyphen.
constexpr unsigned char kFullWidthLead = 0xA3;
constexpr unsigned char kFullWidthZero = 0xB0;
}  // namespace

std::string WithAsciiForms(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Walked by character: 0xA3 can be the second byte of another character.
  for (size_t i = 0, size; i < text.size(); i += size) {
    size = CharSize(text, i, GbkLeadByte);
    const auto lead = static_cast<unsigned char>(text[i]);
    const auto trail = size == 2 ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (size == 2 && lead == kFullWidthLead && trail >= kFullWidthZero && trail < kFullWidthZero + 10)
      out += static_cast<char>('0' + (trail - kFullWidthZero));
    else if (size == 2 && lead == kFullWidthLead && (trail == 0xBA || trail == 0xAC || trail == 0xAD))
      out += static_cast<char>(trail - 0x80);  // ':' ',' '-': the row mirrors ASCII
    else
      out.append(text.substr(i, size));
  }
  return out;
}

std::string_view TrimBlanks(std::string_view e) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!e.empty() && blank(e.front())) e.remove_prefix(1);
  while (!e.empty() && blank(e.back())) e.remove_suffix(1);
  return e;
}

std::vector<std::string> ListEntries(std::string_view original) {
  const std::string ascii = WithAsciiForms(original);
  const std::string_view text = ascii;
  std::vector<std::string> entries;
  for (size_t start = 0;;) {
    const size_t comma = text.find(',', start);
    const std::string_view entry = TrimBlanks(text.substr(start, comma == text.npos ? comma : comma - start));
    if (!entry.empty()) entries.emplace_back(entry);
    if (comma == text.npos) return entries;
    start = comma + 1;
  }
}

bool SameAsciiLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace zn
