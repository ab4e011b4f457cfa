// The console viewer on a 150 % screen (144 DPI, run with ZN_WINE_DPI=144)
// of 1024x768: its designed size, 30 rows of the fixed font and the lines
// below them, is taller than the screen there. It fits the work area, so the
// input line and the send button are on the screen. This test program is
// DPI-aware itself (its manifest), so it reads the window in the screen's
// own pixels.
#include <gtest/gtest.h>

#include "support/ConsoleViewer.h"
#include "support/WinTest.h"
#include "window/ConsoleView.h"

using namespace zn;

namespace {

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

TEST(ConsoleDpi, TheViewerFitsTheWorkArea) {
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144) << "ZN_WINE_DPI=144 not set for this test?";
  ReleaseDC(nullptr, screen);
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));

  const std::string dir = wt::MakeFolder("console_dpi");
  const std::string exe = wt::InstallProgram(dir);
  wt::ConsoleViewer v;
  ASSERT_TRUE(v.Open(exe, dir));
  // Not installed: it says so, wherever it is.
  ASSERT_TRUE(v.Says(ViewerNote(ViewerFault::NotInstalled), 10000)) << v.Status();

  RECT frame{};
  GetWindowRect(v.window, &frame);
  EXPECT_TRUE(Within(frame, work)) << Text(frame) << " in " << Text(work);
  for (ConsoleControl c : {ConsoleControl::Screen, ConsoleControl::Status, ConsoleControl::Input,
                           ConsoleControl::Send}) {
    RECT r{};
    GetWindowRect(v.Control(c), &r);
    EXPECT_TRUE(Within(r, work)) << static_cast<int>(c) << ": " << Text(r);
    EXPECT_TRUE(Within(r, frame)) << static_cast<int>(c) << ": " << Text(r);
    EXPECT_GT(r.bottom - r.top, 0) << static_cast<int>(c);
  }
  // The screen gave way, not the line below it: the input is a whole line of
  // the fixed font, 14 designed pixels grown by 1.5 and more.
  RECT input{};
  GetWindowRect(v.Control(ConsoleControl::Input), &input);
  EXPECT_GE(input.bottom - input.top, 21);
}

}  // namespace
