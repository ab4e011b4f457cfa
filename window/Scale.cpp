/*
 * Scales the designed layout and the pixel pictures: layout figures go through ScaledPixels for a
 * DPI, pictures are resampled to a size the caller gives.
 */
#include "window/Scale.h"

namespace zn {

Box ScaledBox(const ControlSpec& c, int dpi) {
  return {ScaledPixels(c.left, dpi), ScaledPixels(c.top, dpi), ScaledPixels(c.width, dpi),
          ScaledPixels(c.height, dpi)};
}

Box ScaledClient(int dpi) { return {0, 0, ScaledPixels(kClientWidth, dpi), ScaledPixels(kClientHeight, dpi)}; }

int ScaledFontHeight(int dpi) { return ScaledPixels(kFontHeight, dpi); }

Picture ScaledPicture(const Picture& p, int width, int height) {
  if (width == p.width && height == p.height) return p;
  Picture out;
  out.width = width;
  out.height = height;
  // Gives a 0 x 0 picture with empty vectors, and keeps zero out of the divisors below.
  if (p.width <= 0 || p.height <= 0 || width <= 0 || height <= 0) {
    out.width = out.height = 0;
    return out;
  }
  out.rgb.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  out.transparent.reserve(out.rgb.capacity());
  for (int y = 0; y < height; ++y) {
    // The source pixel whose span holds this pixel's centre.
    const int sy = static_cast<int>((2LL * y + 1) * p.height / (2LL * height));
    for (int x = 0; x < width; ++x) {
      // From 16 to 24 wide, x = 0, 1, 2 take columns 0, 1, 1, and x = 23 takes 47 * 16 / 48 = 15,
      // the last.
      const int sx = static_cast<int>((2LL * x + 1) * p.width / (2LL * width));
      const size_t i = static_cast<size_t>(sy) * static_cast<size_t>(p.width) + static_cast<size_t>(sx);
      out.rgb.push_back(p.rgb[i]);
      out.transparent.push_back(p.transparent[i]);
    }
  }
  return out;
}

}  // namespace zn
