// The real program started with hostile command lines. Each row must end
// with exit code 0; one that falls to interactive mode must first show the
// window (closed here as the close button would). Command lines that select
// service mode are not run here (outside the service manager Wine takes 10 s
// to give up); the splitting rows for them are in the native tests.
#include <gtest/gtest.h>

#include "support/WinTest.h"

namespace {

constexpr char kCaption[] = "Halverond 守护者";

// head, then piece repeated
std::string Repeat(const std::string& head, const std::string& piece, size_t times) {
  std::string out = head;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

struct Row {
  const char* what;
  std::string args;  // everything after the program's own token
  bool window;
};

TEST(BadCommandLine, RealProgram) {
  const std::string folder = wt::MakeFolder("bad_command_line");
  std::string exe = wt::InstallProgram(folder);
  exe = '"' + exe + '"';
  // CreateProcess takes at most 32767 characters with the terminating zero.
  const size_t room = 32767 - 1 - exe.size();

  const Row rows[] = {
      {"32 K characters in one argument", Repeat(" ", "a", room - 1), true},
      {"unbalanced quote swallowing the switch", " \"/UnInstall x", true},
      {"only blanks", "   \t   \t ", true},
      {"control characters", " \x01\x02\x1b\x1f" "a\x7f \"\x03\"", true},
      {"very many arguments", Repeat("", " a", room / 2), true},
      {"uninstall, then 32 K of arguments", Repeat(" /uNiNsTaLl", " x", (room - 11) / 2), false},
      {"uninstall behind an unclosed quote", " \"/UNINSTALL", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string line = exe + row.args;
    ASSERT_LE(line.size(), 32766u);
    wt::Process p = wt::Start(line, folder);
    ASSERT_TRUE(p.process) << "CreateProcess refused " << line.size() << " characters";
    bool shown = false;
    HWND w = nullptr;
    // Until a window shows or the process ends; a silent mode must end
    // without ever showing one.
    wt::WaitFor(
        [&] {
          // The program also keeps a zero-size application window (its
          // taskbar entry, captioned with the title); the form is the one
          // that counts.
          for (HWND top : wt::WindowsOf(p.pid))
            if (IsWindowVisible(top) && wt::WindowText(top) == kCaption) shown = true, w = top;
          return shown || p.Wait(0) != STILL_ACTIVE;
        },
        15000);
    EXPECT_EQ(shown, row.window);
    if (shown) {
      PostMessageA(w, WM_CLOSE, 0, 0);
    }
    DWORD code = p.Wait(15000);
    if (code == STILL_ACTIVE) p.Kill();
    EXPECT_EQ(code, 0u);
  }
}

}  // namespace
