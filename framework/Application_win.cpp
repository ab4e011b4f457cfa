#include "framework/Application.h"

#include <windows.h>

#include <atomic>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

namespace zn {
namespace {
std::atomic<bool> g_quit{false};
}

std::string ExePath() {
  char buffer[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // n excludes the terminating zero, so the string is built by length; a failed call gives 0 and
  // thus an empty path.
  return std::string(buffer, n);
}

std::string ProgramFolder() { return FolderPart(ExePath(), AnsiLeadByte); }

std::string ApplicationTitle() {
  // Worked out on the first call and kept for the life of the process.
  static const std::string title = ApplicationTitleFrom(ExePath(), AnsiLeadByte);
  return title;
}

void ShowMessage(const std::string& text) {
  MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_TASKMODAL);
}

bool AskYesNo(const std::string& text) {
  return MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TASKMODAL) == IDYES;
}

void ShowException(const std::exception& e) {
  std::string text = e.what();
  // A Chinese message ends in its own full stop.
  const bool ownStop = text.size() >= 2 && text.compare(text.size() - 2, 2, "。") == 0;
  if (!text.empty() && text.back() != '.' && !ownStop) text += '.';
  MessageBoxA(GetActiveWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

namespace {
// "zn::EIniFileException" reads better than the mangled type name.
std::string ClassName(const std::exception& e) {
  int status = 0;
  char* plain = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && plain ? plain : typeid(e).name();
  // The demangled text is allocated with malloc, so it is freed here, after name has copied it;
  // free accepts the null of a failed call.
  std::free(plain);
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}
}  // namespace

void ShowStartupException(const std::exception& e) {
  std::string module = NamePart(ExePath(), AnsiLeadByte);
  std::string text = "Exception " + ClassName(e) + " in module " + module + ".\n" + e.what() + ".";
  MessageBoxA(nullptr, text.c_str(), "Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // PM_REMOVE has already taken WM_QUIT off the queue, so without the flag the request would
      // be lost. The loop goes on to empty the queue.
      g_quit = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool QuitRequested() { return g_quit; }
void RequestQuit() { g_quit = true; }

}  // namespace zn
