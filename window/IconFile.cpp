#include "window/IconFile.h"

#include <cstdint>
#include <stdexcept>

namespace zn {

namespace {

// The format is little-endian whatever the host is.
void Put(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

constexpr uint32_t kDirectorySize = 6, kEntrySize = 16, kInfoHeaderSize = 40;

}  // namespace

std::string IconFileBytes(const Picture& p) {
  // The directory holds sizes as one byte each, 0 meaning 256.
  if (p.width < 1 || p.width > 256 || p.height < 1 || p.height > 256)
    throw std::invalid_argument("an icon image is 1 to 256 pixels a side");
  const uint32_t w = static_cast<uint32_t>(p.width), h = static_cast<uint32_t>(p.height);
  const uint32_t maskStride = (w + 31) / 32 * 4;  // rows padded to 32 bits
  const uint32_t colourBytes = w * h * 4, maskBytes = maskStride * h;
  const uint32_t imageBytes = kInfoHeaderSize + colourBytes + maskBytes;

  std::string out;
  Put(out, 0, 2);  // reserved
  Put(out, 1, 2);  // an icon, not a cursor
  Put(out, 1, 2);  // one image
  Put(out, w & 0xFF, 1);
  Put(out, h & 0xFF, 1);
  Put(out, 0, 1);  // no palette
  Put(out, 0, 1);  // reserved
  Put(out, 1, 2);  // planes
  Put(out, 32, 2);  // bits per pixel
  Put(out, imageBytes, 4);
  Put(out, kDirectorySize + kEntrySize, 4);  // the image follows the one entry

  // BITMAPINFOHEADER; the height counts the colour and the mask rows.
  Put(out, kInfoHeaderSize, 4);
  Put(out, w, 4);
  Put(out, 2 * h, 4);
  Put(out, 1, 2);
  Put(out, 32, 2);
  Put(out, 0, 4);  // BI_RGB
  Put(out, colourBytes + maskBytes, 4);
  out.append(16, '\0');  // resolution and palette counts

  for (uint32_t row = h; row-- > 0;)
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = row * w + x;
      Put(out, p.transparent[i] ? 0 : 0xFF000000u | p.rgb[i], 4);  // 0xAARRGGBB is B, G, R, A in memory
    }
  for (uint32_t row = h; row-- > 0;) {
    std::string bits(maskStride, '\0');
    for (uint32_t x = 0; x < w; ++x)
      if (p.transparent[row * w + x]) bits[x / 8] = static_cast<char>(bits[x / 8] | (0x80 >> (x % 8)));
    out += bits;
  }
  return out;
}

}  // namespace zn
