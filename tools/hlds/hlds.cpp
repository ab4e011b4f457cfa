// Stand-in for the dedicated game server, for tests and the demo. Every start
// appends one line to HLDS.LOG beside the executable:
//   pid=<id>|cmd=<command line as received>|cwd=<working folder>|flags=<hex>|show=<n>
// Then it runs until terminated. A file EXITCODE.TXT beside it holding a
// number makes it exit at once with that code instead.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string OwnFolder() {
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  size_t slash = s.find_last_of('\\');
  return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

bool ReadExitCode(const std::string& file, DWORD& code) {
  FILE* f = fopen(file.c_str(), "rb");
  if (!f) return false;
  char buf[32] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  buf[n] = 0;
  code = static_cast<DWORD>(strtoul(buf, nullptr, 0));
  return true;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string folder = OwnFolder();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  char cwd[MAX_PATH * 4] = {};
  GetCurrentDirectoryA(sizeof cwd, cwd);

  char line[8192 * 4];
  snprintf(line, sizeof line, "pid=%lu|cmd=%s|cwd=%s|flags=%lx|show=%u\r\n", GetCurrentProcessId(),
           GetCommandLineA(), cwd, si.dwFlags, si.wShowWindow);
  // Appends are serialised by the share mode, so quick restarts never interleave.
  std::string log = folder + "HLDS.LOG";
  for (int attempt = 0; attempt < 200; ++attempt) {
    HANDLE h = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD written = 0;
      WriteFile(h, line, static_cast<DWORD>(strlen(line)), &written, nullptr);
      CloseHandle(h);
      break;
    }
    Sleep(5);
  }

  DWORD code = 0;
  if (ReadExitCode(folder + "EXITCODE.TXT", code)) return static_cast<int>(code);

  HWND w = CreateWindowExA(0, "STATIC", "Stand-in HLDS", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 120,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The show value the launcher passed, applied explicitly: Wine's
  // SW_SHOWDEFAULT does not look at the startup information.
  ShowWindow(w, (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL);
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
  }
}
