#include "alerts/HttpErrorWords.h"

namespace zn {

const char* HttpErrorWords(uint32_t code) {
  for (const HttpErrorRow& row : kHttpErrors)
    if (row.code == code) return row.words;
  return "";
}

}  // namespace zn
