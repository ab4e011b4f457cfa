#include "window/Pictures_win.h"

#include <vector>

#include "framework/Handle_win.h"

namespace zn {

Icon MakeIcon(const PixelArt& art) { return MakeIcon(Decode(art)); }

Icon MakeIcon(const Picture& p) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p.width;
  bi.bmiHeader.biHeight = -p.height;  // top row first, as the art is written
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Bitmap colour;
  {
    ScreenDC screen(GetDC(nullptr));
    colour.reset(CreateDIBSection(screen.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  }
  if (!colour) return Icon();
  auto* px = static_cast<uint32_t*>(bits);
  // Mask rows are padded to 16 bits; a set bit lets the background through.
  const int stride = (p.width + 15) / 16 * 2;
  std::vector<BYTE> mask(static_cast<size_t>(stride * p.height), 0);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      size_t i = static_cast<size_t>(y * p.width + x);
      if (p.transparent[i]) {
        px[i] = 0;
        mask[static_cast<size_t>(y * stride + x / 8)] |= static_cast<BYTE>(0x80 >> (x % 8));
      } else {
        px[i] = 0xFF000000u | p.rgb[i];  // BGRA in memory
      }
    }
  Bitmap monochrome(CreateBitmap(p.width, p.height, 1, 1, mask.data()));
  ICONINFO ii{};
  ii.fIcon = TRUE;
  ii.hbmMask = monochrome.get();
  ii.hbmColor = colour.get();
  // The icon gets copies of both bitmaps; the owners delete the originals.
  return Icon(CreateIconIndirect(&ii));
}

}  // namespace zn
