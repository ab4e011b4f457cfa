#pragma once
#include "window/Layout.h"
#include "window/Pictures.h"

namespace zn {

// The window is designed in pixels of a 96-DPI screen; on a denser one every
// position, size, the font and the glyph pictures grow by dpi / 96, so the
// window keeps its proportions and its text is drawn sharp at the screen's
// own resolution. At 96 DPI every figure is the designed one.
inline constexpr int kDesignDpi = 96;

// pixels * dpi / 96, rounded to the nearest pixel, halves away from zero
// (as MulDiv rounds). At 144 DPI an odd figure n becomes (3n + 1) / 2, so
// 23 is 35.
constexpr int ScaledPixels(int pixels, int dpi) {
  const long long product = static_cast<long long>(pixels) * dpi;
  const long long half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi : -((-product + half) / kDesignDpi));
}
static_assert(ScaledPixels(23, 144) == 35 && ScaledPixels(296, 144) == 444 && ScaledPixels(12, 96) == 12);

struct Box {
  int left = 0, top = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

// Position and size are scaled each on its own, as the table gives them, so
// every figure is the designed one times the scale, rounded once.
Box ScaledBox(const ControlSpec& control, int dpi);
// The window's client area.
Box ScaledClient(int dpi);
// Character height of the window's font, in pixels.
int ScaledFontHeight(int dpi);

// The 16-pixel glyphs' side and the gap between a glyph and its caption.
inline constexpr int kGlyphSize = 16;
inline constexpr int kGlyphSpacing = 4;
// A picture grown (or shrunk) to width x height by its nearest pixel, so its
// edges stay hard and no colour appears that the pixel art does not hold.
Picture ScaledPicture(const Picture& picture, int width, int height);

}  // namespace zn
