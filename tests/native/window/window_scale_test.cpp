// The window's figures scaled by the screen's DPI: at 96 DPI exactly the
// designed ones, at 144 one and a half times (halves rounded up), and at
// every scale Windows offers the controls still inside their parents.
#include <gtest/gtest.h>

#include <set>

#include "window/Layout.h"
#include "window/Pictures.h"
#include "window/Scale.h"

using namespace zn;

namespace {

TEST(WindowScale, PixelsRoundToTheNearestWithHalvesAwayFromZero) {
  struct Case {
    int pixels, dpi, want;
  } cases[] = {
      {0, 144, 0},    {1, 144, 2},     {2, 144, 3},     {23, 144, 35},  {125, 144, 188}, {289, 144, 434},
      {12, 96, 12},   {17, 96, 17},    {12, 120, 15},   {17, 120, 21},  {3, 120, 4},     {5, 120, 6},
      {16, 192, 32},  {17, 168, 30},   {-3, 144, -5},   {-2, 144, -3},  {75, 288, 225},  {1, 48, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ScaledPixels(c.pixels, c.dpi), c.want) << c.pixels << " at " << c.dpi;
}

TEST(WindowScale, At96DpiEveryFigureIsTheDesignedOne) {
  for (const ControlSpec& c : Controls())
    EXPECT_EQ(ScaledBox(c, kDesignDpi), (Box{c.left, c.top, c.width, c.height})) << c.name;
  EXPECT_EQ(ScaledClient(kDesignDpi), (Box{0, 0, kClientWidth, kClientHeight}));
  EXPECT_EQ(ScaledFontHeight(kDesignDpi), kFontHeight);
}

TEST(WindowScale, At144DpiEveryFigureIsOneAndAHalfTimesTheDesignedOne) {
  auto half = [](int n) { return (3 * n + 1) / 2; };
  for (const ControlSpec& c : Controls())
    EXPECT_EQ(ScaledBox(c, 144), (Box{half(c.left), half(c.top), half(c.width), half(c.height)})) << c.name;
  EXPECT_EQ(ScaledClient(144), (Box{0, 0, 444, 312}));
  EXPECT_EQ(ScaledFontHeight(144), 18);
  EXPECT_EQ(ScaledPixels(kGlyphSize, 144), 24);
}

TEST(WindowScale, AtEveryWindowsScaleTheControlsStayInsideTheirParents) {
  // 100 % to 300 %, the steps the display settings offer.
  for (int dpi : {96, 120, 144, 168, 192, 216, 240, 288}) {
    const Box client = ScaledClient(dpi);
    for (const ControlSpec& c : Controls()) {
      const Box parent = c.parent == ControlId::Form ? client : ScaledBox(Control(c.parent), dpi);
      const Box b = ScaledBox(c, dpi);
      EXPECT_GE(b.left, 0) << c.name << " at " << dpi;
      EXPECT_GE(b.top, 0) << c.name << " at " << dpi;
      EXPECT_LE(b.left + b.width, parent.width) << c.name << " at " << dpi;
      EXPECT_LE(b.top + b.height, parent.height) << c.name << " at " << dpi;
    }
    // The bottom line still closes the window's bottom edge.
    const Box line = ScaledBox(Control(ControlId::StaticText1), dpi);
    EXPECT_EQ(line.left + line.width, client.width) << dpi;
    EXPECT_EQ(line.top + line.height, client.height) << dpi;
  }
}

Picture Numbered(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  for (int i = 0; i < width * height; ++i) {
    p.rgb.push_back(static_cast<uint32_t>(i));
    p.transparent.push_back(i % 3 == 0);
  }
  return p;
}

TEST(WindowScale, PicturesGrowByTheirNearestPixel) {
  const Picture p = Numbered(16, 16);
  // Unchanged at its own size.
  const Picture same = ScaledPicture(p, 16, 16);
  EXPECT_EQ(same.rgb, p.rgb);
  EXPECT_EQ(same.transparent, p.transparent);

  // Doubled: every pixel becomes a 2 x 2 block of itself.
  const Picture twice = ScaledPicture(p, 32, 32);
  ASSERT_EQ(twice.rgb.size(), 32u * 32u);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const size_t from = static_cast<size_t>(y / 2 * 16 + x / 2), to = static_cast<size_t>(y * 32 + x);
      ASSERT_EQ(twice.rgb[to], p.rgb[from]) << x << "," << y;
      ASSERT_EQ(twice.transparent[to], p.transparent[from]) << x << "," << y;
    }

  // One and a half: every source pixel still shows, every other one twice
  // in each direction, and no value appears that the source lacks.
  const Picture grown = ScaledPicture(p, 24, 24);
  ASSERT_EQ(grown.rgb.size(), 24u * 24u);
  ASSERT_EQ(grown.transparent.size(), 24u * 24u);
  std::set<uint32_t> seen(grown.rgb.begin(), grown.rgb.end());
  EXPECT_EQ(seen.size(), 256u);
  for (size_t i = 0; i < grown.rgb.size(); ++i)
    EXPECT_EQ(grown.transparent[i], grown.rgb[i] % 3 == 0) << i;
  // The corners stay the corners.
  EXPECT_EQ(grown.rgb.front(), p.rgb.front());
  EXPECT_EQ(grown.rgb.back(), p.rgb.back());
}

TEST(WindowScale, TheGlyphsKeepTheirTransparentBottomLeftColour) {
  for (const PixelArt* art : {&kComputerGlyph, &kWasteBinGlyph, &kHelpBookGlyph}) {
    const Picture grown = ScaledPicture(Decode(*art), 24, 24);
    EXPECT_TRUE(grown.transparent[static_cast<size_t>(23 * 24)]) << art->name;
  }
}

TEST(WindowScale, AnEmptySizeGivesAnEmptyPicture) {
  const Picture none = ScaledPicture(Numbered(16, 16), 0, 24);
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.rgb.empty());
  EXPECT_TRUE(ScaledPicture(Picture{}, 24, 24).rgb.empty());
}

}  // namespace
