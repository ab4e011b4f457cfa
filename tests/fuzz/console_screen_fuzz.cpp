// Fuzz target: the server's screen bytes, as the mapping holds them (80 per
// row), through the guardian's trimming and the viewer's reading of it: the
// rows the edit shows and the last row with text, against a plain model.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/ConsoleProtocol.h"
#include "window/ConsoleScreen.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s, for %zu bytes of screen text\n", what, text.size());
  std::abort();
}

// Starts with one empty line, so n newlines give n + 1 lines and an empty text gives one line,
// never zero.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> rows;
  // A short last piece is padded with blanks to full width: at 80 columns, 85 bytes make two rows,
  // the second of 5 bytes and 75 blanks. Bytes past the last row are ignored.
  for (size_t at = 0; at < bytes.size() && rows.size() < size_t{zn::kConsoleRows}; at += zn::kConsoleColumns)
    rows.push_back((bytes.substr(at, zn::kConsoleColumns) + std::string(zn::kConsoleColumns, ' '))
                       .substr(0, zn::kConsoleColumns));
  const std::string text = zn::ScreenText(rows);
  const std::vector<std::string> lines = Lines(text);
  // No rows at all is left out, since Lines returns at least one line even then.
  if (!rows.empty() && lines.size() != rows.size()) Fail("a row lost or gained", text);

  // Stays -1 when no row has text. Trailing blanks are refused in the loop, so a line that is not
  // empty holds a visible character and its index counts: "a", "", "b", "" gives 2.
  int model = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    for (char c : lines[i])
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("a control byte left in", text);
    if (!lines[i].empty() && lines[i].back() == ' ') Fail("a trailing blank left", text);
    if (!lines[i].empty()) model = static_cast<int>(i);
  }

  // The loop above found no control bytes in the text, so each CR here was added by ScreenForEdit,
  // and dropping them all must give the text back.
  const std::string edit = zn::ScreenForEdit(text);
  std::string back;
  for (size_t i = 0; i < edit.size(); ++i) {
    if (edit[i] == '\n' && (i == 0 || edit[i - 1] != '\r')) Fail("a row break without CR", text);
    if (edit[i] != '\r') back += edit[i];
  }
  if (back != text) Fail("the edit's text is not the rows'", text);

  // Asked of both forms, so the CR before a row break must not count as text on an empty row.
  const int last = zn::LastTextRow(edit);
  if (last != model || zn::LastTextRow(text) != model) Fail("not the last row with text", text);
  // With the last text row at 100 and 30 rows visible, a top from 71 to 100 passes. A height of 0
  // is treated as 1, and without text the top need only not be negative.
  for (int visible : {0, 1, 30, 200, 400}) {
    const int top = zn::TopRowFor(last, visible);
    if (top < 0 || (last >= 0 && (top > last || last - top >= std::max(visible, 1)))) Fail("the row not in view", text);
  }
  return 0;
}
