#pragma once
// GBK to UTF-8 for the native tests, by the C library's own converter: the
// Windows build takes the platform's, so the rules are tested against a
// table neither of them wrote.
#include <iconv.h>

#include <string>
#include <string_view>

// Text from one encoding to another, by iconv's names for them.
inline std::string Iconv(std::string_view in, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  out.resize(out.size() - dstLeft);
  return out;
}

inline std::string GbkToUtf8(std::string_view gbk) { return Iconv(gbk, "UTF-8", "GBK"); }
