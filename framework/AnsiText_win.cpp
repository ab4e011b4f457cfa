#include <windows.h>

#include "framework/AnsiText.h"

namespace zn {

// CP_ACP, not a fixed 936: the bytes come from the A functions, which speak
// the system's ANSI code page whatever the program's own literals are in.
bool AnsiLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_ACP, byte) != FALSE; }

namespace {

std::string FromWide(std::wstring_view wide, UINT to) {
  const int size = static_cast<int>(wide.size());
  const int n = size ? WideCharToMultiByte(to, 0, wide.data(), size, nullptr, 0, nullptr, nullptr) : 0;
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(to, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Convert(std::string_view text, UINT from, UINT to) {
  if (text.empty()) return {};
  const int wn = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(wn), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), wide.data(), wn);
  return FromWide(wide, to);
}

}  // namespace

std::string AnsiToUtf8(std::string_view text) { return Convert(text, CP_ACP, CP_UTF8); }
std::string Utf8ToAnsi(std::string_view text) { return Convert(text, CP_UTF8, CP_ACP); }
std::string WideToAnsi(std::wstring_view wide) { return FromWide(wide, CP_ACP); }

}  // namespace zn
