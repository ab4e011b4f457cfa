#pragma once
#include <array>
#include <string>
#include <vector>

namespace zn {

// The configuration window as one table: every control with its kind, parent,
// place, caption, initial state, tab order and click handler. The Win32 side
// builds the real window from it and the tests check it, so the two can never
// tell different stories about the layout.

// In the order of TfMain's fields.
enum class ControlId {
  GroupBox2,
  StartServer,
  Label1,
  CSSPath,
  Label2,
  CSSParam,
  SelectPath,
  GroupBox1,
  AutoRetray,
  RetrayCount,
  BBInstall,
  BBUninstall,
  HideServerWindow,
  bSave,
  BBHelp,
  StaticText1,
  Form,  // the window itself, as a parent
};
inline constexpr int kControlCount = static_cast<int>(ControlId::Form);

// FixedEdit is the count field: an edit of fixed height without a frame or
// margins, so three digits fill its 18 pixels and the check box's sentence
// reads on through it.
enum class ControlKind { GroupBox, Label, Edit, FixedEdit, SpeedButton, CheckBox, PushButton, GlyphButton, StaticText };
inline constexpr size_t kControlKindCount = static_cast<size_t>(ControlKind::StaticText) + 1;

enum class ClickHandler { None, SelectPath, AutoRetray, Apply, Install, Uninstall, Help, Link };

enum class Glyph { None, Computer, WasteBin, HelpBook };

inline constexpr int kClientWidth = 296;
inline constexpr int kClientHeight = 208;
inline constexpr char kFormCaption[] = "Halverond 守护者";
// The caption of a copy installed as instance n: from the second on, its
// number follows, so two windows of two copies tell themselves apart.
std::string FormCaption(int instance);
inline constexpr char kFontName[] = "宋体";
inline constexpr int kFontHeight = 12;  // pixels of character height

struct ControlSpec {
  ControlId id;
  const char* name;
  ControlKind kind;
  ControlId parent;
  int left, top, width, height;  // relative to the parent's client area
  std::string caption;
  bool checked;
  bool enabled;
  bool tabStop;
  int tabOrder;  // among its siblings; -1 where the control has none
  ClickHandler click;
  Glyph glyph;
};

// The control's dialog id (GetDlgCtrlID): clear of IDOK and IDCANCEL, which
// the dialog manager sends for Enter and Esc.
inline constexpr int kFirstControlId = 100;
constexpr int DialogId(ControlId id) { return kFirstControlId + static_cast<int>(id); }

// Indexed by ControlId.
const std::array<ControlSpec, kControlCount>& Controls();
const ControlSpec& Control(ControlId id);

// The order in which the controls are created. Win32 walks Tab through
// siblings in creation order, so parents come first and, within a parent,
// tab stops in their tab order, then everything Tab skips. That also puts
// RetrayCount (a tab stop) above AutoRetray (skipped), which it must lie on.
std::vector<ControlId> CreationOrder();

// The controls Tab visits, in order, when all are enabled.
std::vector<ControlId> TabSequence();

// Byte offset of the two full-width blanks in AutoRetray's caption, over
// which RetrayCount sits; npos when the caption lost them.
size_t RetryBlanksOffset();

}  // namespace zn
