// The window's table: faults here show up as overlapping or misplaced
// controls, a broken Tab order or a count field beside its sentence.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "settings/ServerCFG.h"
#include "window/Forum.h"
#include "window/Layout.h"
#include "window/Pictures.h"

using namespace zn;

namespace {

struct Rect {
  int l, t, r, b;
};
Rect RectOf(const ControlSpec& c) { return {c.left, c.top, c.left + c.width, c.top + c.height}; }
bool Overlap(Rect a, Rect b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }

TEST(WindowLayout, ControlsInFieldOrderWithTheirNames) {
  const char* names[] = {"GroupBox2", "StartServer", "Label1",    "CSSPath",     "Label2",          "CSSParam",
                         "SelectPath", "GroupBox1",  "AutoRetray", "RetrayCount", "BBInstall",       "BBUninstall",
                         "HideServerWindow", "bSave", "BBHelp",    "StaticText1"};
  ASSERT_EQ(Controls().size(), 16u);
  for (int i = 0; i < kControlCount; ++i) {
    EXPECT_EQ(static_cast<int>(Controls()[i].id), i);
    EXPECT_STREQ(Controls()[i].name, names[i]);
  }
}

TEST(WindowLayout, EveryControlInsideItsParentAndNoSiblingsOverlapButTheCountField) {
  for (const ControlSpec& c : Controls()) {
    int w = c.parent == ControlId::Form ? kClientWidth : Control(c.parent).width;
    int h = c.parent == ControlId::Form ? kClientHeight : Control(c.parent).height;
    EXPECT_GE(c.left, 0) << c.name;
    EXPECT_GE(c.top, 0) << c.name;
    EXPECT_LE(c.left + c.width, w) << c.name;
    EXPECT_LE(c.top + c.height, h) << c.name;
    if (c.parent != ControlId::Form) {
      EXPECT_EQ(Control(c.parent).kind, ControlKind::GroupBox) << c.name;
    }
  }
  std::set<std::pair<ControlId, ControlId>> overlaps;
  for (const ControlSpec& a : Controls())
    for (const ControlSpec& b : Controls())
      if (a.id < b.id && a.parent == b.parent && Overlap(RectOf(a), RectOf(b))) overlaps.insert({a.id, b.id});
  std::set<std::pair<ControlId, ControlId>> allowed = {{ControlId::AutoRetray, ControlId::RetrayCount}};
  EXPECT_EQ(overlaps, allowed);
  // The bottom line spans the window's bottom edge.
  const ControlSpec& bottom = Control(ControlId::StaticText1);
  EXPECT_EQ(bottom.left, 0);
  EXPECT_EQ(bottom.width, kClientWidth);
  EXPECT_EQ(bottom.top + bottom.height, kClientHeight);
}

TEST(WindowLayout, CountFieldSitsOnTheTwoFullWidthBlanks) {
  const ControlSpec& box = Control(ControlId::AutoRetray);
  const ControlSpec& count = Control(ControlId::RetrayCount);
  size_t at = RetryBlanksOffset();
  ASSERT_NE(at, std::string::npos);
  // Everything before the blanks is double-byte, 12 pixels wide in a
  // 12-pixel CJK font; the check box's text starts after its 13-pixel box
  // and a gap of 2 to 6 pixels.
  for (size_t i = 0; i < at; ++i) ASSERT_GE(static_cast<unsigned char>(box.caption[i]), 0x81) << i;
  int chars = static_cast<int>(at / 2);
  for (int gap = 2; gap <= 6; ++gap) {
    int blanksLeft = box.left + 13 + gap + chars * kFontHeight;
    int blanksRight = blanksLeft + 2 * kFontHeight;
    EXPECT_GE(count.left, blanksLeft - 2) << "gap " << gap;
    EXPECT_LE(count.left + count.width, blanksRight + 2) << "gap " << gap;
  }
  EXPECT_EQ(count.top, box.top);
  EXPECT_EQ(count.height, box.height);  // keeps its 17 pixels
  // It lies above the check box: created before it, as Win32 stacks siblings.
  std::vector<ControlId> order = CreationOrder();
  auto pos = [&](ControlId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
  EXPECT_LT(pos(ControlId::RetrayCount), pos(ControlId::AutoRetray));
}

TEST(WindowLayout, TabWalksTheDesignedOrderAndSkipsAutoRetray) {
  std::vector<ControlId> expected = {ControlId::StartServer, ControlId::CSSPath,          ControlId::CSSParam,
                                     ControlId::RetrayCount, ControlId::HideServerWindow, ControlId::bSave,
                                     ControlId::BBInstall,   ControlId::BBUninstall,      ControlId::BBHelp};
  EXPECT_EQ(TabSequence(), expected);
  // Parents are created before their children.
  std::vector<ControlId> order = CreationOrder();
  ASSERT_EQ(order.size(), 16u);
  for (size_t i = 0; i < order.size(); ++i) {
    ControlId parent = Control(order[i]).parent;
    if (parent == ControlId::Form) continue;
    EXPECT_LT(std::find(order.begin(), order.end(), parent) - order.begin(), static_cast<long>(i));
  }
}

TEST(WindowLayout, InitialStatesAndDerivedCaptions) {
  EXPECT_TRUE(Control(ControlId::StartServer).checked);
  EXPECT_TRUE(Control(ControlId::HideServerWindow).checked);
  EXPECT_FALSE(Control(ControlId::AutoRetray).checked);
  EXPECT_FALSE(Control(ControlId::RetrayCount).enabled);
  EXPECT_EQ(Control(ControlId::RetrayCount).caption, "3");
  EXPECT_EQ(Control(ControlId::CSSParam).caption, kDefaultServerParams);
  EXPECT_EQ(Control(ControlId::StaticText1).caption, BottomLine(ForumUrl()));
  for (const ControlSpec& c : Controls())
    EXPECT_EQ(c.glyph != Glyph::None, c.kind == ControlKind::GlyphButton) << c.name;
}

// ---- pictures ----

const PixelArt* const kAllArt[] = {&kComputerGlyph, &kWasteBinGlyph, &kHelpBookGlyph, &kProgramIconArt};
const std::set<uint32_t> kStandard = {kBlack, kMaroon, kGreen, kOlive, kNavy, kPurple, kTeal,    kSilver,
                                      kGrey,  kRed,    kLime,  kYellow, kBlue, kFuchsia, kAqua, kWhite};

std::set<uint32_t> Opaque(const Picture& p) {
  std::set<uint32_t> out;
  for (size_t i = 0; i < p.rgb.size(); ++i)
    if (!p.transparent[i]) out.insert(p.rgb[i]);
  return out;
}

TEST(WindowPictures, AllDecodeInStandardColours) {
  for (const PixelArt* art : kAllArt) {
    Picture p = Decode(*art);
    EXPECT_EQ(p.rgb.size(), static_cast<size_t>(art->width * art->height)) << art->name;
    for (uint32_t c : p.rgb) EXPECT_TRUE(kStandard.count(c)) << art->name << std::hex << c;
  }
}

TEST(WindowPictures, GlyphsLeaveOutTheirBottomLeftColourAndShowTheirSubject) {
  const struct {
    const PixelArt* art;
    std::set<uint32_t> must;  // colours the subject needs
    std::set<uint32_t> only;  // when not empty, every opaque colour comes from here
  } glyphs[] = {
      {&kComputerGlyph, {kBlue}, {}},
      {&kWasteBinGlyph, {kSilver, kGrey}, {kBlack, kWhite, kSilver, kGrey}},
      {&kHelpBookGlyph, {kPurple, kYellow}, {}},
  };
  for (const auto& g : glyphs) {
    Picture p = Decode(*g.art);
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 16);
    EXPECT_TRUE(p.transparent[15 * 16]) << g.art->name;
    size_t clear = static_cast<size_t>(std::count(p.transparent.begin(), p.transparent.end(), true));
    EXPECT_LT(clear, 256u / 2) << g.art->name;  // the subject fills most of it
    std::set<uint32_t> opaque = Opaque(p);
    EXPECT_FALSE(opaque.count(p.rgb[15 * 16])) << g.art->name;
    for (uint32_t c : g.must) EXPECT_TRUE(opaque.count(c)) << g.art->name << std::hex << c;
    if (!g.only.empty()) {
      for (uint32_t c : opaque) EXPECT_TRUE(g.only.count(c)) << g.art->name << std::hex << c;
    }
  }
}

TEST(WindowPictures, ProgramIconIsAnOpaqueSixteenColourSquare) {
  Picture p = Decode(kProgramIconArt);
  ASSERT_EQ(p.width, 32);
  ASSERT_EQ(p.height, 32);
  EXPECT_EQ(std::count(p.transparent.begin(), p.transparent.end(), true), 0);
  std::set<uint32_t> colours(p.rgb.begin(), p.rgb.end());
  EXPECT_LE(colours.size(), 16u);
  for (uint32_t c : {kRed, kSilver, kWhite}) EXPECT_TRUE(colours.count(c)) << std::hex << c;
  EXPECT_EQ(p.rgb[1 * 32 + 1], kRed);  // the square shows in the corners, outside the ring
  EXPECT_EQ(p.rgb[30 * 32 + 30], kRed);
}

TEST(WindowPictures, MalformedArtIsRefusedWithItsPlace) {
  const char* shortRow[] = {"ab", "a"};
  const char* unknown[] = {"ab", "aZ"};
  const PaletteEntry palette[] = {{'a', kBlack}, {'b', kWhite}};
  PixelArt art{"fixture", 2, 2, shortRow, palette, 2, true};
  EXPECT_THROW(Decode(art), std::invalid_argument);
  art.rows = unknown;
  try {
    Decode(art);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "fixture: row 1, column 1: 'Z' is not in the palette");
  }
}

}  // namespace
