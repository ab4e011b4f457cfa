#pragma once
#include <string>
#include <string_view>

namespace zn {

// The server's screen as the console viewer shows it, from the rows the
// channel sends (the server's bytes): kept free of the window and of every
// text of the program's own, so a fuzz target reads it as it comes.

// The screen's rows as the channel sends them, as an edit control shows
// them: CR LF between rows.
std::string ScreenForEdit(std::string_view rows);

// The index of the last row that holds text, -1 when none does. The server
// grows its screen with blank rows below its text, so its end is no place
// to open at.
int LastTextRow(std::string_view rows);
// The first row to show so that row `last` is in view at the bottom of
// `visible` rows, or from the top when it fits there.
int TopRowFor(int last, int visible);

}  // namespace zn
