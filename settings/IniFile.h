#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zn {

// The platform's initialisation-file (profile) functions, one file at a time.
// The Win32 implementation sits on Get/WritePrivateProfileStringA; tests use
// an in-memory fake with the same limits.
class IProfile {
 public:
  virtual ~IProfile() = default;
  // The value whole when it has at most kMaxValue bytes, the default when
  // the key is absent. A longer value comes back longer than kMaxValue
  // (cut wherever the platform cuts it): the reads take it for invalid.
  virtual std::string Read(const std::string& file, const std::string& section,
                           const std::string& key, const std::string& def) = 0;
  virtual bool Write(const std::string& file, const std::string& section,
                     const std::string& key, const std::string& value) = 0;
  // The section's keys as the file holds them, in its order; none where the
  // platform cannot list them.
  virtual std::vector<std::string> Keys(const std::string& file, const std::string& section) {
    (void)file;
    (void)section;
    return {};
  }
  // The longest command line the platform starts a program with: a longer
  // parameter text could not be launched anyway, and no other value comes
  // near it.
  static constexpr size_t kMaxValue = 32767;
};

// A write the platform refused; the message names the file.
class EIniFileException : public std::runtime_error {
 public:
  explicit EIniFileException(const std::string& file)
      : std::runtime_error("Unable to write to " + file) {}
};

// A number as the file holds it: the full-width digits (and sign) a Chinese
// input method types count as their ASCII forms, then the integer-text rule
// (settings/IntText.h), "0x" read as "$". Every number and flag of the file
// is read by it.
std::optional<int32_t> FileInteger(std::string_view text);

// The settings-file object: typed reads and writes of one file through the
// profile functions. Nothing is cached; every call asks the file.
class TIniFile {
 public:
  TIniFile(IProfile& profile, std::string fileName)
      : profile_(&profile), fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // A value longer than IProfile::kMaxValue is invalid and gives the default,
  // as an invalid number does: a cut value would be a value nobody wrote.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def);
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t def);
  bool ReadBool(const std::string& section, const std::string& key, bool def);
  // The value as the file holds it, overlong or not; none when the key is
  // absent.
  std::optional<std::string> ReadHeld(const std::string& section, const std::string& key);
  std::vector<std::string> Keys(const std::string& section) { return profile_->Keys(fileName_, section); }
  // The file holds the key with a value too long to read: a write of what
  // the read gave instead would lose the operator's text.
  bool HoldsOverlong(const std::string& section, const std::string& key);

  // Throw EIniFileException when the platform refuses the write, or the
  // value is longer than the reads accept.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int32_t value);
  void WriteBool(const std::string& section, const std::string& key, bool value);

 private:
  IProfile* profile_;
  std::string fileName_;
};

}  // namespace zn
