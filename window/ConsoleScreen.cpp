#include "window/ConsoleScreen.h"

#include <algorithm>

namespace zn {

std::string ScreenForEdit(std::string_view rows) {
  std::string out;
  out.reserve(rows.size() + rows.size() / 40);
  for (char c : rows) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

int LastTextRow(std::string_view rows) {
  int row = 0, last = -1;
  bool text = false;
  for (char c : rows) {
    if (c == '\n') {
      if (text) last = row;
      ++row;
      text = false;
    } else if (c != ' ' && c != '\r') {
      text = true;
    }
  }
  return text ? row : last;
}

int TopRowFor(int last, int visible) { return std::max(0, last - std::max(visible, 1) + 1); }

}  // namespace zn
