#include <windows.h>

#include "framework/AnsiText.h"

namespace zn {

// CP_ACP, not a fixed 936: the bytes come from the A functions, which speak
// the system's ANSI code page whatever the program's own literals are in.
bool AnsiLeadByte(unsigned char byte) { return IsDBCSLeadByteEx(CP_ACP, byte) != FALSE; }

}  // namespace zn
