// The executable carries the program icon as a resource, and it is the very
// picture the window builds at run time: what the shell shows for the file
// is what the caption bar and the taskbar show.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "support/WinTest.h"
#include "window/Pictures_win.h"

using namespace zn;

namespace {

// An icon as 32-bit pixels (0xAARRGGBB, top row first), each pixel's mask
// bit, and its size.
struct IconPixels {
  int width = 0, height = 0;
  std::vector<uint32_t> colour;
  std::vector<bool> masked;
};

std::vector<uint32_t> Bits32(HBITMAP bitmap, int width, int height) {
  std::vector<uint32_t> px(static_cast<size_t>(width * height));
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(nullptr);
  int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), px.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(rows, height);
  return px;
}

IconPixels PixelsOf(HICON icon) {
  IconPixels p;
  ICONINFO ii{};
  if (!icon || !GetIconInfo(icon, &ii)) return p;
  BITMAP bm{};
  GetObjectA(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
  p.width = bm.bmWidth;
  p.height = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  if (ii.hbmColor) p.colour = Bits32(ii.hbmColor, p.width, p.height);
  for (uint32_t m : Bits32(ii.hbmMask, p.width, p.height)) p.masked.push_back((m & 0xFFFFFF) != 0);
  if (ii.hbmColor) DeleteObject(ii.hbmColor);
  DeleteObject(ii.hbmMask);
  return p;
}

void ExpectSamePicture(const IconPixels& got, const IconPixels& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  ASSERT_EQ(got.colour.size(), want.colour.size());
  int differing = 0;
  for (size_t i = 0; i < want.colour.size(); ++i)
    if (got.colour[i] != want.colour[i] || got.masked[i] != want.masked[i]) ++differing;
  EXPECT_EQ(differing, 0) << "of " << want.colour.size() << " pixels";
}

TEST(IconResource, TheProgramFileCarriesTheRunTimeIcon) {
  const std::string exe = wt::BinFolder() + "Zenthrop.exe";
  const IconPixels runTime = PixelsOf(MakeIcon(kProgramIconArt).get());
  ASSERT_EQ(runTime.width, 32);
  ASSERT_EQ(runTime.colour.size(), 32u * 32u);

  // The resource, as the loader finds it.
  Library module(LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(module);
  Icon resource(static_cast<HICON>(LoadImageA(module.get(), MAKEINTRESOURCEA(1), IMAGE_ICON, 32, 32, 0)));
  ASSERT_TRUE(resource) << "no icon 1 in " << exe;
  ExpectSamePicture(PixelsOf(resource.get()), runTime);

  // The file's icon, as the shell takes it: the first one, the only one.
  EXPECT_EQ(ExtractIconExA(exe.c_str(), -1, nullptr, nullptr, 0), 1u);
  HICON large = nullptr;
  ASSERT_EQ(ExtractIconExA(exe.c_str(), 0, &large, nullptr, 1), 1u);
  Icon extracted(large);
  ExpectSamePicture(PixelsOf(extracted.get()), runTime);
}

}  // namespace
