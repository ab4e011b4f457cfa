#pragma once
#include <string>

namespace zn {

enum class ConsoleStream { Output, Error };

// Text in a code page to the standard output or error: a console shows it as
// its own characters whatever code page it is set to, a pipe or a file takes
// the bytes as they are. A window program started from a console has no
// stream of its own and writes to the console it was started from. False
// when there is nowhere to write.
bool WriteToConsole(const std::string& text, unsigned codePage, ConsoleStream which = ConsoleStream::Output);

}  // namespace zn
