// The icon file the build writes for the executable's resources.
#include <gtest/gtest.h>

#include <cstdint>

#include "window/IconFile.h"

using namespace zn;

namespace {

uint32_t At(const std::string& b, size_t offset, int bytes) {
  uint32_t v = 0;
  for (int i = bytes; i-- > 0;) v = v << 8 | static_cast<unsigned char>(b[offset + static_cast<size_t>(i)]);
  return v;
}

constexpr size_t kImage = 6 + 16;       // after the directory and its one entry
constexpr size_t kColour = kImage + 40;  // after the BITMAPINFOHEADER

TEST(IconFile, ProgramIconIsOneThirtyTwoBitImage) {
  const std::string b = IconFileBytes(Decode(kProgramIconArt));
  const size_t colour = 32 * 32 * 4, mask = 32 * 4;
  ASSERT_EQ(b.size(), kColour + colour + mask);
  EXPECT_EQ(At(b, 0, 2), 0u);
  EXPECT_EQ(At(b, 2, 2), 1u);  // icon
  EXPECT_EQ(At(b, 4, 2), 1u);  // one image
  EXPECT_EQ(At(b, 6, 1), 32u);
  EXPECT_EQ(At(b, 7, 1), 32u);
  EXPECT_EQ(At(b, 10, 2), 1u);
  EXPECT_EQ(At(b, 12, 2), 32u);
  EXPECT_EQ(At(b, 14, 4), b.size() - kImage);
  EXPECT_EQ(At(b, 18, 4), kImage);
  EXPECT_EQ(At(b, kImage, 4), 40u);
  EXPECT_EQ(At(b, kImage + 4, 4), 32u);
  EXPECT_EQ(At(b, kImage + 8, 4), 64u);  // colour rows and mask rows
  EXPECT_EQ(At(b, kImage + 14, 2), 32u);
  // Bottom row first: the first pixel stored is the art's bottom-left one,
  // maroon and opaque; the whole mask is clear.
  EXPECT_EQ(At(b, kColour, 4), 0xFF000000u | kMaroon);
  EXPECT_EQ(At(b, kColour + (30 * 32 + 15) * 4, 4), 0xFF000000u | kSilver);  // row 1 of the art, the ring's top
  EXPECT_EQ(b.substr(kColour + colour), std::string(mask, '\0'));
}

TEST(IconFile, TransparentPixelsAreClearAndMaskedInPaddedRows) {
  // 16 pixels wide: each mask row has two bytes of bits and two of padding.
  const std::string b = IconFileBytes(Decode(kComputerGlyph));
  const size_t colour = 16 * 16 * 4, maskRow = 4;
  ASSERT_EQ(b.size(), kColour + colour + 16 * maskRow);
  // Stored bottom row first: "...kkkkkkkkkk..." then, last, the top row, all background.
  const size_t bottomMask = kColour + colour, topMask = bottomMask + 15 * maskRow;
  EXPECT_EQ(At(b, bottomMask, 2), 0xE0u | 0x07u << 8);  // three clear pixels on each side
  EXPECT_EQ(At(b, bottomMask + 2, 2), 0u);
  EXPECT_EQ(At(b, topMask, 2), 0xFFFFu);
  EXPECT_EQ(At(b, kColour, 4), 0u);                             // background: all zero
  EXPECT_EQ(At(b, kColour + 3 * 4, 4), 0xFF000000u | kBlack);  // the stand's edge
}

TEST(IconFile, RefusesASizeTheDirectoryCannotHold) {
  Picture p;
  p.width = 257;
  p.height = 1;
  p.rgb.assign(257, 0);
  p.transparent.assign(257, false);
  EXPECT_THROW(IconFileBytes(p), std::invalid_argument);
}

}  // namespace
