#include "support/WinTest.h"

#include <sddl.h>

#include <cstdio>

#include "framework/AnsiText.h"
#include "guardian/LaunchFailure.h"
#include "record/EventLog_win.h"

namespace wt {

std::string BinFolder() {
  char path[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // The lead-byte test keeps a double-byte character whose second byte is 0x5C from being taken
  // for a folder separator.
  return zn::FolderPart(std::string_view(path, n), zn::AnsiLeadByte);
}

namespace {
// Empties dir but leaves dir itself; the recursion removes each subfolder after emptying it, since
// RemoveDirectoryA takes only empty ones. dir must end in a backslash, because the search pattern
// and the entry names are appended directly.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      // In a do-while, continue still evaluates the condition, so the search moves on; following
      // "." or ".." would recurse into this folder or its parent.
      if (name == "." || name == "..") continue;
      std::string full = dir + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full + "\\");
        RemoveDirectoryA(full.c_str());
      } else {
        // DeleteFileA refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(full.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
}
}  // namespace

std::string MakeFolder(const std::string& name) {
  std::string dir = "C:\\" + name + "\\";
  RemoveTree(dir);
  // Every level of a nested name; a trail byte 0x5C is no level.
  for (size_t i = 0, size; i < dir.size(); i += size) {
    size = zn::CharSize(dir, i, zn::AnsiLeadByte);
    if (i > 2 && size == 1 && dir[i] == '\\') CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
  }
  return dir;
}

std::string InstallProgram(const std::string& folder, bool withServer) {
  std::string exe = folder + "Zenthrop.exe";
  CopyFileA((BinFolder() + "Zenthrop.exe").c_str(), exe.c_str(), FALSE);
  if (withServer) CopyFileA((BinFolder() + "HLDS.EXE").c_str(), (folder + "HLDS.EXE").c_str(), FALSE);
  return exe;
}

bool SetList(const std::string& path, const char* sddl) {
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &raw, nullptr)) return false;
  const bool set =
      SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, raw) != 0;
  LocalFree(raw);
  return set;
}

bool ReadOnlyWriteRefused(const std::string& folder) {
  const std::string probe = folder + "probe.ini";
  WriteFile(probe, "[a]\r\nb=1\r\n");
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_READONLY);
  // WritePrivateProfileStringA returns zero on failure, so the negation turns a failed write into
  // true. The attribute is reset afterwards because a read-only probe could not be deleted.
  const bool refused = !WritePrivateProfileStringA("a", "b", "2", probe.c_str());
  SetFileAttributesA(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(probe.c_str());
  return refused;
}

// A file that cannot be opened gives an empty string, just like an empty file; use FileExists to
// tell them apart. Within this namespace the name hides the Win32 ReadFile, which is why
// RunCaptured writes ::ReadFile.
std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

DWORD Process::Wait(DWORD timeoutMs) {
  // A program that never started also gives 0, the same as a successful exit, so callers who care
  // test process first, as Run does.
  if (!process) return 0;
  if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

void Process::Kill() {
  if (process) TerminateProcess(process.get(), 1);
}

Process StartProcess(const std::string& commandLine, const StartOptions& options) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (options.startup) si = *options.startup;
  const BOOL inherit = (si.dwFlags & STARTF_USESTDHANDLES) != 0;
  const char* folder = options.folder.empty() ? nullptr : options.folder.c_str();
  constexpr int kTries = 4;
  Process p;
  for (int attempt = 1;; ++attempt) {
    std::string line = commandLine;  // the call may write to it
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit, options.flags, nullptr, folder, &si, &pi)) {
      p.process.reset(pi.hProcess);
      p.thread.reset(pi.hThread);
      p.pid = pi.dwProcessId;
      return p;
    }
    const DWORD error = GetLastError();
    const bool passing = zn::LaunchFailureOfTheSystem(error);
    if (passing && attempt < kTries) {
      std::printf("[ note ] the system refused to start %s with error %lu (%s); trying again (%d of %d)\n",
                  commandLine.c_str(), error, zn::SystemErrorText(error).c_str(), attempt + 1, kTries);
      std::fflush(stdout);
      Sleep(1000);
      continue;
    }
    p.failure = "the system could not start " + commandLine + ": error " + std::to_string(error) + " (" +
                zn::SystemErrorText(error) + ")" + (passing ? ", " + std::to_string(kTries) + " times" : "");
    std::printf("[ error ] %s\n", p.failure.c_str());
    std::fflush(stdout);
    return p;
  }
}

Process Start(const std::string& commandLine, const std::string& folder) {
  StartOptions options;
  options.folder = folder;
  return StartProcess(commandLine, options);
}

DWORD Run(const std::string& commandLine, DWORD timeoutMs) {
  Process p = Start(commandLine);
  // 0xFFFFFFFF marks a program that could not be started.
  if (!p.process) return static_cast<DWORD>(-1);
  DWORD code = p.Wait(timeoutMs);
  if (code == STILL_ACTIVE) p.Kill();
  return code;
}

Captured RunCaptured(const std::string& commandLine, bool separateError) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr;
  Captured c;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0)) return c;
  zn::KernelHandle outR(outRead), outW(outWrite);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  zn::KernelHandle errR, errW;
  if (separateError) {
    HANDLE errRead = nullptr, errWrite = nullptr;
    // Read only once the output is done: large enough that the program never
    // waits for it.
    if (!CreatePipe(&errRead, &errWrite, &inherit, 1 << 20)) return c;
    errR.reset(errRead);
    errW.reset(errWrite);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = outWrite;
  si.hStdError = separateError ? errW.get() : outWrite;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  StartOptions options;
  options.flags = CREATE_NO_WINDOW;
  options.startup = &si;
  Process p = StartProcess(commandLine, options);
  if (!p.process) {
    c.err = "[ " + p.failure + " ]";
    return c;
  }
  outW.reset();
  errW.reset();
  char buf[4096];
  DWORD n = 0;
  while (::ReadFile(outR.get(), buf, sizeof buf, &n, nullptr) && n > 0) c.out.append(buf, n);
  if (separateError)
    while (::ReadFile(errR.get(), buf, sizeof buf, &n, nullptr) && n > 0) c.err.append(buf, n);
  WaitForSingleObject(p.process.get(), 120000);
  GetExitCodeProcess(p.process.get(), &c.code);
  return c;
}

bool SocketsStarted() {
  // A static local is initialised once, even with concurrent first calls, so later calls return
  // the first outcome, a failure included.
  static const zn::SocketLibrary library = [] {
    WSADATA wsa;
    return zn::SocketLibrary(WSAStartup(MAKEWORD(2, 2), &wsa) == 0);
  }();
  return static_cast<bool>(library);
}

bool WaitFor(const std::function<bool()>& pred, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    // pred is tested before the clock, so a timeout of 0 still tests it once. The unsigned
    // difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it gives 32 ms.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(20);
  }
}

std::vector<HWND> WindowsOf(DWORD pid) {
  struct Ctx {
    DWORD pid;
    std::vector<HWND> out;
  } ctx{pid, {}};
  // A lambda without captures converts to the plain callback pointer EnumWindows wants, so the
  // context travels through the LPARAM. Returning TRUE keeps the enumeration going.
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == c->pid) c->out.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.out;
}

// GetWindowTextA cannot read a control in another process, so WM_GETTEXT is sent instead. A hung
// window or one silent for 2 seconds yields an empty string, and longer texts are cut to 8191
// bytes.
std::string WindowText(HWND w) {
  char buf[8192];
  LRESULT n = SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                                  2000, nullptr)
                  ? static_cast<LRESULT>(strlen(buf))
                  : 0;
  return std::string(buf, static_cast<size_t>(n));
}

static std::string ClassOf(HWND w) {
  char cls[256] = {};
  GetClassNameA(w, cls, sizeof cls);
  return cls;
}

HWND FindWindowOf(DWORD pid, const std::string& caption, const char* className) {
  for (HWND w : WindowsOf(pid)) {
    if (!IsWindowVisible(w)) continue;
    // The class is compared before the caption, which saves a message to windows of other classes.
    // Case matters here, unlike in FindChild.
    if (className && ClassOf(w) != className) continue;
    if (WindowText(w) == caption) return w;
  }
  return nullptr;
}

HWND FindChild(HWND parent, const std::string& text, const char* className) {
  struct Ctx {
    const std::string* text;
    const char* cls;
    HWND found;
  } ctx{&text, className, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        if (c->cls && _stricmp(ClassOf(w).c_str(), c->cls) != 0) return TRUE;
        if (WindowText(w) == *c->text) {
          // Returning FALSE stops the enumeration, so the first match in enumeration order wins.
          c->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

HWND WaitForMessageBox(DWORD pid, const std::string& caption, DWORD timeoutMs) {
  HWND box = nullptr;
  // Each poll overwrites box, so it holds the window after success and null after a timeout.
  WaitFor([&] { return (box = FindWindowOf(pid, caption, "#32770")) != nullptr; }, timeoutMs);
  return box;
}

std::string MessageBoxText(HWND box) {
  HWND text = GetDlgItem(box, 0xFFFF);
  return text ? WindowText(text) : std::string();
}

void CloseMessageBox(HWND box) {
  HWND ok = GetDlgItem(box, IDOK);
  // A box without OK (yes/no, retry/cancel ...) closes on any of its buttons.
  if (!ok) ok = FindWindowExA(box, nullptr, "Button", nullptr);
  if (ok)
    PostMessageA(ok, BM_CLICK, 0, 0);
  else
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  WaitFor([&] { return !IsWindow(box); }, 60000);
}

void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

}  // namespace wt
