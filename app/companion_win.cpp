// Zenthrop.com: the console companion of the window program beside it. The
// shells look for a .com before an .exe of the same name, and wait for a
// console program and take its exit code, which they never do for a window
// program; so "Zenthrop /Status" (or "/Check") typed into cmd.exe or
// PowerShell lands here and prints before the next prompt. It runs with the
// rights of whoever typed it: what needs more is handed to the window
// program, for which Windows asks.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "app/CheckCommand_win.h"
#include "app/Mode.h"
#include "app/UpdateRequest_win.h"
#include "framework/Application.h"
#include "framework/CommandLine.h"
#include "framework/Handle_win.h"
#include "status/StatusCommand_win.h"

using namespace zn;

namespace {

std::string SystemUpperText(std::string text) {
  if (!text.empty()) CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// The window program of the same base name in the same folder.
std::string WindowProgram() {
  std::string path = ExePath();
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of("\\/");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  return path + ".exe";
}

}  // namespace

int main() {
  const char* line = GetCommandLineA();
  const std::vector<std::string> params = ParamsOf(line);
  const Mode mode = ChooseMode(params, SystemUpperText);
  if (mode == Mode::Status) return RunStatus(params, StatusOutput::Console);
  // Reading the file needs no rights: no administrator is asked for.
  if (mode == Mode::Check) return RunCheck(false);
  // A request of the guardian's channel, which tells an ordinary user it
  // admits administrators only.
  if (mode == Mode::Update) return RunUpdateRequest(StatusOutput::Console, WindowProgram());

  // Everything else is the window program's, its arguments unchanged.
  const std::string program = WindowProgram();
  const std::string arguments(ArgumentsText(line));
  SHELLEXECUTEINFOA run{};
  run.cbSize = sizeof run;
  run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  run.lpVerb = "open";
  run.lpFile = program.c_str();
  run.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
  run.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&run) || !run.hProcess) {
    std::fprintf(stderr, "%s: %lu\n", program.c_str(), GetLastError());
    return 1;
  }
  KernelHandle process(run.hProcess);
  // As a console program would: the shell's prompt comes back when the work is done.
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  return static_cast<int>(code);
}
