// The configuration window on a 150 % screen (144 DPI, run with
// ZN_WINE_DPI=144): the program declares itself DPI-aware, so it lays
// itself out by the DPI instead of being stretched as a bitmap. Every
// designed figure grows by 1.5, rounded to the nearest pixel with halves
// up (window/Scale.h), the font with it, and the glyphs are drawn at 24
// pixels from their 16-pixel art. This test program is DPI-aware itself
// (its manifest), so it reads the window in the screen's own pixels.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/WindowDriver.h"
#include "window/Layout.h"
#include "window/Pictures.h"
#include "window/Scale.h"

using namespace zn;
using wt::Window;

namespace {

constexpr int kDpi = 144;

RECT RectInParent(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The designed figure times 1.5, halves up: what 144 DPI must give.
int OneAndAHalf(int designed) { return (3 * designed + 1) / 2; }

int PixelsOfColour(HWND w, COLORREF colour) {
  RECT r;
  GetWindowRect(w, &r);
  HDC screen = GetDC(nullptr);
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      if (GetPixel(screen, x, y) == colour) ++n;
  ReleaseDC(nullptr, screen);
  return n;
}

int PixelsOfColour(const Picture& p, uint32_t rgb) {
  int n = 0;
  for (size_t i = 0; i < p.rgb.size(); ++i)
    if (!p.transparent[i] && p.rgb[i] == rgb) ++n;
  return n;
}

TEST(WindowDpi, TheScreenIs144Dpi) {
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), kDpi) << "ZN_WINE_DPI=144 not set for this test?";
  ReleaseDC(nullptr, screen);
}

TEST(WindowDpi, EveryFigureOneAndAHalfTimesTheDesign) {
  Window w("win_dpi144");
  ASSERT_TRUE(w.form) << "the window did not appear";

  RECT client;
  GetClientRect(w.form, &client);
  EXPECT_EQ(client.right, 444);
  EXPECT_EQ(client.bottom, 312);
  // Still centred, with the frame the platform draws at this DPI.
  RECT frame;
  GetWindowRect(w.form, &frame);
  EXPECT_NEAR((frame.left + frame.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((frame.top + frame.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  for (const ControlSpec& c : Controls()) {
    HWND h = w.Control(c.id);
    ASSERT_TRUE(h) << c.name;
    RECT r = RectInParent(h);
    EXPECT_EQ(r.left, OneAndAHalf(c.left)) << c.name;
    EXPECT_EQ(r.top, OneAndAHalf(c.top)) << c.name;
    EXPECT_EQ(r.right - r.left, OneAndAHalf(c.width)) << c.name;
    EXPECT_EQ(r.bottom - r.top, OneAndAHalf(c.height)) << c.name;
  }
  // The count field still lies above the check box's sentence.
  EXPECT_EQ(ChildWindowFromPointEx(w.Control(ControlId::GroupBox2), POINT{OneAndAHalf(215), OneAndAHalf(75)},
                                   CWP_SKIPINVISIBLE),
            w.Control(ControlId::RetrayCount));
  EXPECT_EQ(w.Close(), 0u);
}

void ExpectLaidOutFor(const Window& w, int dpi) {
  RECT client;
  GetClientRect(w.form, &client);
  EXPECT_EQ(client.right, ScaledClient(dpi).width) << dpi;
  EXPECT_EQ(client.bottom, ScaledClient(dpi).height) << dpi;
  for (const ControlSpec& c : Controls()) {
    RECT r = RectInParent(w.Control(c.id));
    EXPECT_EQ((Box{r.left, r.top, r.right - r.left, r.bottom - r.top}), ScaledBox(c, dpi)) << c.name << " at " << dpi;
  }
}

TEST(WindowDpi, MovedToAMonitorOfAnotherScaleItLaysItselfOutAgain) {
  Window w("win_dpi_changed");
  ASSERT_TRUE(w.form);
  RECT frame;
  GetWindowRect(w.form, &frame);
  // To a 100 % monitor: the designed figures, exactly; then to a 200 % one,
  // and back to where it started. The platform's suggested frame is only a
  // starting point: the client area is made to fit whatever it says.
  for (int dpi : {96, 192, kDpi}) {
    const Box size = ScaledClient(dpi);
    const RECT suggested{frame.left, frame.top, frame.left + size.width + 6, frame.top + size.height + 30};
    ASSERT_TRUE(w.SendDpiChanged(dpi, suggested)) << dpi;
    ExpectLaidOutFor(w, dpi);
    // The glyphs were made again at the new size.
    const int side = ScaledPixels(kGlyphSize, dpi);
    EXPECT_TRUE(wt::WaitFor(
        [&] {
          return PixelsOfColour(w.Control(ControlId::BBInstall), RGB(0, 0, 255)) ==
                 PixelsOfColour(ScaledPicture(Decode(kComputerGlyph), side, side), kBlue);
        },
        60000))
        << dpi;
    RECT now;
    GetWindowRect(w.form, &now);
    EXPECT_EQ(now.left, frame.left) << dpi;
    EXPECT_EQ(now.top, frame.top) << dpi;
  }
  EXPECT_EQ(w.Close(), 0u);
}

TEST(WindowDpi, TheFontIsEighteenPixelsHigh) {
  Window w("win_dpi144_font");
  ASSERT_TRUE(w.form);
  // The count field has no margins, so its characters start at 0 and the
  // third starts where the font's first two end: the window's font is
  // measured through the text it lays out.
  w.SetText(ControlId::RetrayCount, "255");
  HWND count = w.Control(ControlId::RetrayCount);
  const int third = static_cast<short>(LOWORD(SendMessageA(count, EM_POSFROMCHAR, 2, 0)));
  EXPECT_EQ(static_cast<short>(LOWORD(SendMessageA(count, EM_POSFROMCHAR, 0, 0))), 0);

  auto widthOf25 = [](int height) {
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontName);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32A(dc, "25", 2, &size);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return static_cast<int>(size.cx);
  };
  ASSERT_NE(widthOf25(18), widthOf25(kFontHeight));  // the check can tell the two apart
  EXPECT_EQ(third, widthOf25(18));
  EXPECT_EQ(w.Close(), 0u);
}

TEST(WindowDpi, TheGlyphsAreDrawnAt24PixelsFromTheirArt) {
  Window w("win_dpi144_glyphs");
  ASSERT_TRUE(w.form);
  Sleep(500);  // let it paint
  // Colours that only the glyphs have: the computer's blue screen, the
  // book's purple cover and yellow mark; each button shows as many pixels
  // of it as the art scaled to 24 x 24 holds (at 96 DPI: as the 16 x 16).
  struct Case {
    ControlId button;
    const PixelArt& art;
    uint32_t rgb;
  } cases[] = {
      {ControlId::BBInstall, kComputerGlyph, kBlue},
      {ControlId::BBHelp, kHelpBookGlyph, kPurple},
      {ControlId::BBHelp, kHelpBookGlyph, kYellow},
  };
  for (const Case& c : cases) {
    const Picture at24 = ScaledPicture(Decode(c.art), 24, 24);
    const int want = PixelsOfColour(at24, c.rgb);
    ASSERT_GT(want, PixelsOfColour(Decode(c.art), c.rgb)) << c.art.name;
    const COLORREF colour = RGB((c.rgb >> 16) & 0xFF, (c.rgb >> 8) & 0xFF, c.rgb & 0xFF);
    EXPECT_EQ(PixelsOfColour(w.Control(c.button), colour), want) << c.art.name;
  }
  EXPECT_EQ(w.Close(), 0u);
}

}  // namespace
