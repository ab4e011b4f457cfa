#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zn {

// A settings file saved as UTF-8 (what Notepad gives a new file today) has
// no section the GBK name matches: every key would take its default and
// Apply would add a second section beside the operator's. Such a file is
// converted to GBK once, before anything reads it, with the original kept
// beside it; one that holds a character GBK lacks is left as it is. The
// original holds the same secrets as the file, so its copy is made new with
// the file's protected list, and the converted file gets that list again.

// The original's name beside the file.
inline constexpr char kUtf8CopySuffix[] = ".utf8";

// A UTF-8 spelling: the byte-order mark, or the section name in UTF-8
// bytes (which no GBK file holds, GBK never spelling it so).
bool SpelledInUtf8(std::string_view bytes);

// The text after the byte-order mark, if it has one.
std::string_view WithoutUtf8Mark(std::string_view bytes);

// UTF-8 text in the ANSI code page (GBK).
struct AnsiConversion {
  enum Kind {
    Converted,  // text holds it
    NotUtf8,    // not valid UTF-8 after all: left alone, nothing said
    Lacking,    // a character the code page does not have: lacking is its code point
  };
  Kind kind = NotUtf8;
  std::string text;
  uint32_t lacking = 0;
};

// What a look at the settings file found, for the record and the window.
struct SettingsFileNote {
  enum Kind {
    Converted,     // the file is GBK now; the original is copy
    NotConverted,  // left as UTF-8: lacking (a code point) or error (writing) says why
  };
  Kind kind = Converted;
  std::string file;
  std::string copy;
  uint32_t lacking = 0;
  uint32_t error = 0;
  bool operator==(const SettingsFileNote&) const = default;
};

// What the platform gives the check: the file's bytes, and the conversion.
class ISettingsFileBytes {
 public:
  virtual ~ISettingsFileBytes() = default;
  // Changes whenever the file is written (its last write time and size);
  // none when the file is not there.
  struct Stamp {
    uint64_t written = 0;
    uint64_t size = 0;
    bool operator==(const Stamp&) const = default;
  };
  virtual std::optional<Stamp> StampOf(const std::string& path) = 0;
  virtual std::optional<std::string> ReadAll(const std::string& path) = 0;
  // Creates the file anew with that descriptor (SDDL): one already there,
  // whoever made it and whatever its list, is deleted first through its
  // own handle and never written into; a link in its place is not
  // followed, and refuses the copy.
  virtual bool WriteCopy(const std::string& path, const std::string& bytes, const char* sddl) = 0;
  // Replaces an existing file's contents, keeping the file itself (its
  // permissions and attributes).
  virtual bool ReplaceContents(const std::string& path, const std::string& bytes) = 0;
  // Gives the file that owner and protected list again: an editor that
  // saves by writing a new file and renaming it over the old one leaves
  // the folder's list on it. 0, or the platform's error.
  virtual uint32_t Protect(const std::string& path, const char* sddl) = 0;
  virtual uint32_t LastError() = 0;
  virtual AnsiConversion ToAnsi(std::string_view utf8) = 0;
};

// The settings file's check, made once and kept: at start-up before the
// window loads the file, then before every read of the guardian. The file
// is looked at only when it has changed since the last look, so a file left
// unconverted is told about once per change, and a tick costs one
// attribute query.
class SettingsFileCheck {
 public:
  SettingsFileCheck(ISettingsFileBytes& files, std::string path);
  void Look();
  // What the last look that found something found, once; none after that.
  std::optional<SettingsFileNote> TakeNote();
  // Looks, then: why the file is still UTF-8, while it is. A write through
  // the profile functions would then add a GBK section beside the
  // operator's: every writer asks first.
  std::optional<SettingsFileNote> LeftAsUtf8();

 private:
  ISettingsFileBytes& files_;
  std::string path_;
  std::optional<ISettingsFileBytes::Stamp> last_;
  bool looked_ = false;
  std::optional<SettingsFileNote> note_;
  std::optional<SettingsFileNote> standing_;
};

// A write of the settings refused because the file stayed UTF-8; the
// message is NotConvertedMessage's, then a line saying nothing was written.
inline constexpr char kLeftAsUtf8NotWritten[] = "在它另存为“ANSI”之前，设置不会写入。";
class ESettingsLeftAsUtf8 : public std::runtime_error {
 public:
  explicit ESettingsLeftAsUtf8(SettingsFileNote note);
  SettingsFileNote note;
};

// "U+1F600".
std::string CodePointText(uint32_t codePoint);

// The window's message for a file left unconverted, in GBK.
std::string NotConvertedMessage(const SettingsFileNote& note);

}  // namespace zn
