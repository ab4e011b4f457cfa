#pragma once

namespace zn {

// "/Check": the settings file beside the program read as the guardian reads
// it, the report written to the console (or, when boxWithoutConsole and
// there is none, shown in a message box); returns the exit code. Nothing is
// written: a file saved as UTF-8 is only said to be one.
int RunCheck(bool boxWithoutConsole);

}  // namespace zn
