#include "framework/ConsoleOut_win.h"

#include <windows.h>

#include "framework/Handle_win.h"

namespace zn {
namespace {

bool IsConsole(HANDLE h) {
  DWORD mode = 0;
  return GetConsoleMode(h, &mode) != 0;
}

// Text in a code page onto a console as the console's own characters,
// whatever code page the console is set to.
void WriteConsoleText(HANDLE console, const std::string& text, UINT codePage) {
  const int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  DWORD written = 0;
  WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

}  // namespace

bool WriteToConsole(const std::string& text, unsigned codePage, ConsoleStream which) {
  HANDLE out = GetStdHandle(which == ConsoleStream::Error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  KernelHandle attached;
  if (out == nullptr || out == INVALID_HANDLE_VALUE) {
    // A window program started from a console has none of its own; the one
    // it was started from is there for the asking.
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    const HANDLE console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    // The trap of this call: it fails with INVALID_HANDLE_VALUE, not null,
    // which the owner would take for a handle.
    if (console == INVALID_HANDLE_VALUE) return false;
    attached.reset(console);
    out = attached.get();
  }
  if (IsConsole(out)) {
    WriteConsoleText(out, text, codePage);
    return true;
  }
  // A pipe or a file takes the bytes as they are: GBK text, UTF-8 JSON.
  DWORD written = 0;
  return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}


}  // namespace zn
