#pragma once
// GBK to UTF-8 for the native tests, by the C library's own converter: the
// Windows build takes the platform's, so the rules are tested against a
// table neither of them wrote.
#include <iconv.h>

#include <string>
#include <string_view>

inline std::string GbkToUtf8(std::string_view gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  std::string out(gbk.size() * 3 + 1, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* to = out.data();
  size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}
