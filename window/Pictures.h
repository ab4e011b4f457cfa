#pragma once
// The window's pictures as pixel art: one character per pixel, each picture
// with its palette. Edit the rows to change a picture; the program turns
// them into icons when the window is built. Every colour is one of the
// sixteen standard colours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zn {

struct PaletteEntry {
  char key;
  uint32_t rgb;  // 0xRRGGBB
};

struct PixelArt {
  const char* name;
  int width;
  int height;
  const char* const* rows;
  const PaletteEntry* palette;
  size_t paletteSize;
  // Buttons draw their glyphs with the bottom-left pixel's colour left out.
  bool bottomLeftTransparent;
};

// The sixteen standard colours.
inline constexpr uint32_t kBlack = 0x000000, kMaroon = 0x800000, kGreen = 0x008000, kOlive = 0x808000,
                          kNavy = 0x000080, kPurple = 0x800080, kTeal = 0x008080, kSilver = 0xC0C0C0,
                          kGrey = 0x808080, kRed = 0xFF0000, kLime = 0x00FF00, kYellow = 0xFFFF00,
                          kBlue = 0x0000FF, kFuchsia = 0xFF00FF, kAqua = 0x00FFFF, kWhite = 0xFFFFFF;

namespace art {

// '.' is the glyphs' background; being the bottom-left colour, it is left out.
inline constexpr PaletteEntry kGlyphPalette[] = {
    {'.', kOlive}, {'k', kBlack}, {'w', kWhite},  {'g', kSilver}, {'d', kGrey},   {'b', kBlue},
    {'c', kAqua},  {'n', kNavy},  {'p', kPurple}, {'m', kFuchsia}, {'y', kYellow},
};

// A desktop computer with a blue screen ("开始(&I)").
inline constexpr const char* kComputer[] = {
    "................",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwgk.",
    ".kwnnnnnnnnnngk.",
    ".kwnbcbbbbbbngk.",
    ".kwnbbcbbbbbngk.",
    ".kwnbbbbbbbbngk.",
    ".kwnbbbbbbbbngk.",
    ".kwnbbbbbbbbngk.",
    ".kwnnnnnnnnnngk.",
    ".kgggggggggggdk.",
    ".kkkkkkkkkkkkkk.",
    "......kddk......",
    "...kkkkkkkkkk...",
    "...kwggggggdk...",
    "...kkkkkkkkkk...",
};

// A grey waste bin ("停止(&U)").
inline constexpr const char* kWasteBin[] = {
    "................",
    "......kkkk......",
    "......k..k......",
    ".kkkkkkkkkkkkkk.",
    ".kwwwwwwwwwwwgk.",
    ".kkkkkkkkkkkkkk.",
    "..kgwdgwdgwdgk..",
    "..kgwdgwdgwdgk..",
    "..kgwdgwdgwdgk..",
    "..kgwdgwdgwdgk..",
    "..kgwdgwdgwdgk..",
    "..kgwdgwdgwdgk..",
    "...kwdgwdgwdk...",
    "...kwdgwdgwdk...",
    "...kkkkkkkkkk...",
    "................",
};

// A purple book with a yellow question mark ("帮助(&H)").
inline constexpr const char* kHelpBook[] = {
    "................",
    "..kkkkkkkkkkkk..",
    "..kmpppppppppk..",
    "..kmpppyyypppk..",
    "..kmppypppyppk..",
    "..kmppppppyppk..",
    "..kmpppppypppk..",
    "..kmppppyppppk..",
    "..kmppppyppppk..",
    "..kmpppppppppk..",
    "..kmppppyppppk..",
    "..kmpppppppppk..",
    "..kmpppppppppk..",
    "..kmkkkkkkkkkk..",
    "..kmwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
};

inline constexpr PaletteEntry kIconPalette[] = {
    {'r', kMaroon}, {'R', kRed}, {'g', kSilver}, {'d', kGrey}, {'w', kWhite},
};

// The program icon: a grey ring with a Greek lambda on a red square.
inline constexpr const char* kProgramIcon[] = {
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
    "rRRRRRRRRRRRRRggggRRRRRRRRRRRRRr",
    "rRRRRRRRRRggggggggggggRRRRRRRRRr",
    "rRRRRRRRggggggggggggggggRRRRRRRr",
    "rRRRRRRggggggggggggggggggRRRRRRr",
    "rRRRRRggggggRRRRRRRRggggggRRRRRr",
    "rRRRRgggggRRRRRRRRRRRRgggggRRRRr",
    "rRRRgggggRRRRRRRRRRRRRRggggdRRRr",
    "rRRgggggRRRwwRRRRRRRRRRRggdddRRr",
    "rRRggggRRRRwwwRRRRRRRRRRRddddRRr",
    "rRggggRRRRRwwwwRRRRRRRRRRRddddRr",
    "rRggggRRRRRRwwwRRRRRRRRRRRddddRr",
    "rRgggRRRRRRRRwwwRRRRRRRRRRRdddRr",
    "rRgggRRRRRRRRwwwwRRRRRRRRRRdddRr",
    "rggggRRRRRRRRRwwwRRRRRRRRRRddddr",
    "rggggRRRRRRRRRwwwwRRRRRRRRRddddr",
    "rggggRRRRRRRRRwwwwwRRRRRRRRddddr",
    "rggggRRRRRRRRwwwwwwRRRRRRRRddddr",
    "rRgggRRRRRRRRwwwwwwwRRRRRRRdddRr",
    "rRgggRRRRRRRwwwRRwwwRRRRRRRdddRr",
    "rRggggRRRRRwwwRRRRwwwRRRRRddddRr",
    "rRggggRRRRwwwwRRRRwwwwRRRRddddRr",
    "rRRggggRRRwwwRRRRRRwwwRRRddddRRr",
    "rRRgggggRRwwRRRRRRRRwwRRdddddRRr",
    "rRRRgggggRRRRRRRRRRRRRRdddddRRRr",
    "rRRRRggggdRRRRRRRRRRRRdddddRRRRr",
    "rRRRRRggddddRRRRRRRRddddddRRRRRr",
    "rRRRRRRddddddddddddddddddRRRRRRr",
    "rRRRRRRRddddddddddddddddRRRRRRRr",
    "rRRRRRRRRRddddddddddddRRRRRRRRRr",
    "rRRRRRRRRRRRRRddddRRRRRRRRRRRRRr",
    "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr",
};

}  // namespace art

inline constexpr PixelArt kComputerGlyph{"computer", 16, 16, art::kComputer, art::kGlyphPalette,
                                         std::size(art::kGlyphPalette), true};
inline constexpr PixelArt kWasteBinGlyph{"waste bin", 16, 16, art::kWasteBin, art::kGlyphPalette,
                                         std::size(art::kGlyphPalette), true};
inline constexpr PixelArt kHelpBookGlyph{"help book", 16, 16, art::kHelpBook, art::kGlyphPalette,
                                         std::size(art::kGlyphPalette), true};
inline constexpr PixelArt kProgramIconArt{"program icon", 32, 32, art::kProgramIcon, art::kIconPalette,
                                          std::size(art::kIconPalette), false};

// A picture ready for the platform: row-major from the top, 0xRRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  std::vector<bool> transparent;
};

// Throws std::invalid_argument naming the picture, row and column when a row
// has the wrong length or a character is not in the palette.
Picture Decode(const PixelArt& art);

}  // namespace zn
