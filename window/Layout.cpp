/*
 * Holds the window's layout as one table and answers questions about it: a control's row, the
 * order to create the controls in, and the order Tab visits them. The creation order is sorted out
 * of the table by nesting depth and tab order, and the Tab sequence is then a walk over that
 * result, so a change to a row reaches both.
 */
#include "window/Layout.h"

#include <algorithm>

#include "settings/ServerCFG.h"
#include "window/Forum.h"

namespace zn {

namespace {

using K = ControlKind;
using H = ClickHandler;
using C = ControlId;

// Rows must stand in ControlId order, because Control() uses the id as an index. Tab orders count
// separately within each parent, which is why StartServer and BBInstall both have 0.
std::array<ControlSpec, kControlCount> MakeControls() {
  // clang-format off
  std::array<ControlSpec, kControlCount> t = {{
    // id                 name                kind            parent        left top  w    h    caption                                        checked enabled tabStop tab click          glyph
    {C::GroupBox2,        "GroupBox2",        K::GroupBox,    C::Form,       4,   4, 289, 125, "CS服务器设置",                                false, true,  false,  0, H::None,       Glyph::None},
    {C::StartServer,      "StartServer",      K::CheckBox,    C::GroupBox2,  8,  96,  93,  17, "开启CS服务器",                                true,  true,  true,   0, H::None,       Glyph::None},
    {C::Label1,           "Label1",           K::Label,       C::GroupBox2,  8,  20,  60,  12, "路径设置：",                                  false, true,  false, -1, H::None,       Glyph::None},
    {C::CSSPath,          "CSSPath",          K::Edit,        C::GroupBox2, 68,  16, 185,  20, "",                                            false, true,  true,   1, H::None,       Glyph::None},
    {C::Label2,           "Label2",           K::Label,       C::GroupBox2,  8,  44,  60,  12, "启动参数：",                                  false, true,  false, -1, H::None,       Glyph::None},
    {C::CSSParam,         "CSSParam",         K::Edit,        C::GroupBox2, 68,  40, 213,  20, kDefaultServerParams,                          false, true,  true,   2, H::None,       Glyph::None},
    {C::SelectPath,       "SelectPath",       K::SpeedButton, C::GroupBox2,256,  16,  23,  20, "...",                                         false, true,  false, -1, H::SelectPath, Glyph::None},
    {C::GroupBox1,        "GroupBox1",        K::GroupBox,    C::Form,       4, 132, 289,  57, "守护者设置",                                  false, true,  false,  1, H::None,       Glyph::None},
    {C::AutoRetray,       "AutoRetray",       K::CheckBox,    C::GroupBox2,  8,  68, 273,  17, "如果服务器启动失败，在自动重试　　次后停止",  false, true,  false,  3, H::AutoRetray, Glyph::None},
    {C::RetrayCount,      "RetrayCount",      K::FixedEdit,   C::GroupBox2,209,  68,  18,  17, "3",                                           false, false, true,   4, H::None,       Glyph::None},
    {C::BBInstall,        "BBInstall",        K::GlyphButton, C::GroupBox1, 16,  20,  75,  25, "开始(&I)",                                    false, true,  true,   0, H::Install,    Glyph::Computer},
    {C::BBUninstall,      "BBUninstall",      K::GlyphButton, C::GroupBox1,106,  20,  75,  25, "停止(&U)",                                    false, true,  true,   1, H::Uninstall,  Glyph::WasteBin},
    {C::HideServerWindow, "HideServerWindow", K::CheckBox,    C::GroupBox2,104,  96, 105,  17, "隐藏服务器窗口",                              true,  true,  true,   5, H::None,       Glyph::None},
    {C::bSave,            "bSave",            K::PushButton,  C::GroupBox2,212,  92,  69,  25, "应用(&A)",                                    false, true,  true,   6, H::Apply,      Glyph::None},
    {C::BBHelp,           "BBHelp",           K::GlyphButton, C::GroupBox1,196,  20,  75,  25, "帮助(&H)",                                    false, true,  true,   2, H::Help,       Glyph::HelpBook},
    {C::StaticText1,      "StaticText1",      K::StaticText,  C::Form,       0, 192, 296,  16, BottomLine(ForumUrl()),                        false, true,  false,  2, H::Link,       Glyph::None},
  }};
  // clang-format on
  return t;
}

// Counts the containers between a control and the form: 0 for GroupBox2, 1 for StartServer inside
// it. The loop has to stop at Form, which has no row to look up.
int Depth(C id) {
  int d = 0;
  for (C p = Control(id).parent; p != C::Form; p = Control(p).parent) ++d;
  return d;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its rows stay valid.
const std::array<ControlSpec, kControlCount>& Controls() {
  static const std::array<ControlSpec, kControlCount> controls = MakeControls();
  return controls;
}

// Form is not a valid argument: its value equals the number of rows.
const ControlSpec& Control(ControlId id) { return Controls()[static_cast<size_t>(id)]; }

std::vector<ControlId> CreationOrder() {
  std::vector<ControlId> order;
  for (const ControlSpec& c : Controls()) order.push_back(c.id);
  // Tab stops first, by tab order; the rest keep the table's order among themselves.
  std::stable_sort(order.begin(), order.end(), [](C a, C b) {
    const ControlSpec& x = Control(a);
    const ControlSpec& y = Control(b);
    // Depth comes first because a child window needs its parent's handle, so both group boxes must
    // exist before anything inside them.
    if (Depth(a) != Depth(b)) return Depth(a) < Depth(b);
    bool xs = x.tabStop || x.kind == K::GroupBox;  // a group box hands Tab on to its children
    bool ys = y.tabStop || y.kind == K::GroupBox;
    if (xs != ys) return xs;
    // Two skipped controls compare as equal, which lets the stable sort keep their table order.
    // Children of different group boxes may interleave, as StartServer, BBInstall, CSSPath do;
    // only the order among siblings matters to Tab.
    return xs && x.tabOrder < y.tabOrder;
  });
  return order;
}

std::vector<ControlId> TabSequence() {
  std::vector<ControlId> out;
  // Depth-first through the containers in creation order, as the dialog manager walks them.
  std::vector<ControlId> order = CreationOrder();
  // The lambda receives itself as an argument in order to recurse. Each call scans the whole order
  // and picks out one parent's children.
  auto walk = [&](auto&& self, C parent) -> void {
    for (C id : order) {
      const ControlSpec& c = Control(id);
      if (c.parent != parent) continue;
      // A group box is entered but not listed, since it takes no focus itself. The result is
      // StartServer, CSSPath, CSSParam, RetrayCount, HideServerWindow, bSave, then BBInstall,
      // BBUninstall, BBHelp.
      if (c.kind == K::GroupBox)
        self(self, id);
      else if (c.tabStop)
        out.push_back(id);
    }
  };
  walk(walk, C::Form);
  return out;
}

size_t RetryBlanksOffset() { return Control(C::AutoRetray).caption.find("　　"); }

std::string FormCaption(int instance) {
  std::string caption = kFormCaption;
  // Instance 1, and anything below it, gets the bare caption; instance 2 gets " 2" after it.
  if (instance > 1) caption.append(" ").append(std::to_string(instance));
  return caption;
}

}  // namespace zn
