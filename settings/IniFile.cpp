#include "settings/IniFile.h"

#include "framework/AnsiText.h"
#include "settings/IntText.h"

namespace zn {

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) {
  std::string value = profile_->Read(fileName_, section, key, def);
  return value.size() > IProfile::kMaxValue ? def : value;
}

bool TIniFile::HoldsOverlong(const std::string& section, const std::string& key) {
  return profile_->Read(fileName_, section, key, std::string()).size() > IProfile::kMaxValue;
}

namespace {
// Defaults the platform keeps whole (no blanks to trim): the key is absent
// when both come back, as no value can be both.
constexpr char kAbsent[] = "\x01";
constexpr char kAbsentToo[] = "\x02";
}  // namespace

std::optional<int32_t> FileInteger(std::string_view text) {
  return ParseIntText(RewriteHexPrefix(WithAsciiForms(text)));
}

std::optional<std::string> TIniFile::ReadHeld(const std::string& section, const std::string& key) {
  std::string value = profile_->Read(fileName_, section, key, kAbsent);
  if (value == kAbsent && profile_->Read(fileName_, section, key, kAbsentToo) == kAbsentToo) return std::nullopt;
  return value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) {
  return FileInteger(ReadString(section, key, "")).value_or(def);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Refused before the platform sees it: the profile functions carry a text
  // as a counted string of at most 32,767 characters, and one longer is not
  // refused but mishandled (Wine reads past its end).
  if (value.size() > IProfile::kMaxValue || !profile_->Write(fileName_, section, key, value))
    throw EIniFileException(fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace zn
