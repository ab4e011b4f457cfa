#include "settings/SettingsEncoding.h"

#include <cstdio>
#include <utility>

#include "settings/SettingsFileList.h"

namespace zn {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// The section name as UTF-8 bytes: a u8 literal stays UTF-8 whatever the
// program's own code page for plain literals is.
constexpr char8_t kSectionInUtf8[] = u8"[服务器设置]";

std::string_view SectionInUtf8() {
  return {reinterpret_cast<const char*>(kSectionInUtf8), sizeof kSectionInUtf8 - 1};
}

}  // namespace

bool SpelledInUtf8(std::string_view bytes) {
  return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark || bytes.find(SectionInUtf8()) != std::string_view::npos;
}

std::string_view WithoutUtf8Mark(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) bytes.remove_prefix(kUtf8Mark.size());
  return bytes;
}

SettingsFileCheck::SettingsFileCheck(ISettingsFileBytes& files, std::string path)
    : files_(files), path_(std::move(path)) {}

void SettingsFileCheck::Look() {
  const std::optional<ISettingsFileBytes::Stamp> stamp = files_.StampOf(path_);
  if (looked_ && stamp == last_) return;
  looked_ = true;
  last_ = stamp;
  standing_.reset();
  if (!stamp) return;
  // A file that cannot be read is the reads' business, not this check's.
  const std::optional<std::string> bytes = files_.ReadAll(path_);
  if (!bytes || !SpelledInUtf8(*bytes)) return;
  const AnsiConversion ansi = files_.ToAnsi(WithoutUtf8Mark(*bytes));
  if (ansi.kind == AnsiConversion::NotUtf8) return;
  SettingsFileNote note;
  note.kind = SettingsFileNote::NotConverted;
  note.file = path_;
  if (ansi.kind == AnsiConversion::Lacking) {
    note.lacking = ansi.lacking;
    note_ = standing_ = note;
    return;
  }
  // The original first: the file is rewritten only once its text is safe.
  const std::string copy = path_ + kUtf8CopySuffix;
  if (!files_.WriteCopy(copy, *bytes, kSettingsFileSddl) || !files_.ReplaceContents(path_, ansi.text)) {
    note.error = files_.LastError();
    note_ = standing_ = note;
    return;
  }
  // A failure here leaves the list the editor left, which the install's
  // own check of the guardian's files reports; the text is converted all
  // the same, as the guardian needs it.
  files_.Protect(path_, kSettingsFileSddl);
  // Its own write is no change to look at again.
  last_ = files_.StampOf(path_);
  note.kind = SettingsFileNote::Converted;
  note.copy = copy;
  note_ = note;
}

std::optional<SettingsFileNote> SettingsFileCheck::LeftAsUtf8() {
  Look();
  return standing_;
}

std::optional<SettingsFileNote> SettingsFileCheck::TakeNote() {
  std::optional<SettingsFileNote> note = std::move(note_);
  note_.reset();
  return note;
}

std::string CodePointText(uint32_t codePoint) {
  char buf[16];
  snprintf(buf, sizeof buf, "U+%04lX", static_cast<unsigned long>(codePoint));
  return buf;
}

ESettingsLeftAsUtf8::ESettingsLeftAsUtf8(SettingsFileNote n)
    : std::runtime_error(NotConvertedMessage(n) + "\r\n" + kLeftAsUtf8NotWritten), note(std::move(n)) {}

std::string NotConvertedMessage(const SettingsFileNote& note) {
  std::string why = note.lacking ? "其中的字符 " + CodePointText(note.lacking) + " 在GBK编码中没有"
                                 : "无法写入（错误 " + std::to_string(note.error) + "）";
  return "设置文件 " + note.file + " 是以UTF-8编码保存的，" + why +
         "，因此未能转换，其中的设置不会生效。\r\n请用记事本打开它，以“ANSI”编码另存。";
}

}  // namespace zn
