// Fuzz target: the settings file's encoding check over any bytes a file may
// hold: whether it is taken for UTF-8, and what is written when it is. The
// conversion is the C library's (glibc's iconv), as in the native tests.
#include <iconv.h>

#include <cstdint>
#include <map>
#include <string>

#include "FuzzBytes.h"
#include "settings/SettingsEncoding.h"

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the length: 0xE4 >> 4 is 14, so three bytes. A continuation
    // byte (0x80 to 0xBF) or anything from 0xF8 up gives 0 and is refused.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (!n || i + n > s.size()) return false;
    // Drops the length bits and keeps the payload: for n = 3 the mask is 0x0F, so 0xE4 leaves 4.
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // Indexed by length, the smallest code point that needs it. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
    i += n;
  }
  return true;
}

// A file system in memory. The target seeds and inspects the maps directly, while the check under
// test goes through the overrides.
class FileBytes final : public zn::ISettingsFileBytes {
 public:
  std::map<std::string, std::string> files;
  // Successful writes per path. The count is part of the stamp, so a rewrite of equal length still
  // changes it.
  std::map<std::string, uint64_t> writes;
  bool failWrites = false;

  std::optional<Stamp> StampOf(const std::string& path) override {
    if (!files.count(path)) return std::nullopt;
    return Stamp{writes[path], files[path].size()};
  }
  std::optional<std::string> ReadAll(const std::string& path) override {
    if (!files.count(path)) return std::nullopt;
    return files[path];
  }
  bool WriteCopy(const std::string& path, const std::string& bytes, const char*) override { return Write(path, bytes); }
  uint32_t Protect(const std::string&, const char*) override { return 0; }
  bool ReplaceContents(const std::string& path, const std::string& bytes) override {
    // Unlike WriteCopy, this never creates a file: an absent path fails before Write is tried.
    return files.count(path) && Write(path, bytes);
  }
  uint32_t LastError() override { return 32; }
  zn::AnsiConversion ToAnsi(std::string_view utf8) override {
    zn::AnsiConversion r;
    if (!ValidUtf8(utf8)) return r;
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // GBK needs at most two bytes a character and never more than UTF-8 does, so iconv cannot run
    // out of room. The failure branch below relies on that.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* src = const_cast<char*>(utf8.data());
    size_t srcLeft = utf8.size(), dstLeft = out.size();
    char* dst = out.data();
    // iconv moves src and dst as it goes; on failure src is left at the start of the character it
    // could not convert.
    const bool whole = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
    iconv_close(cd);
    if (!whole) {
      // Valid, so the character it stopped at is one GBK lacks.
      const auto c = static_cast<unsigned char>(*src);
      const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      uint32_t cp = n == 1 ? c : c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(src[k]) & 0x3F);
      r.kind = zn::AnsiConversion::Lacking;
      r.lacking = cp;
      return r;
    }
    out.resize(out.size() - dstLeft);
    r.kind = zn::AnsiConversion::Converted;
    r.text = out;
    return r;
  }

 private:
  bool Write(const std::string& path, const std::string& bytes) {
    // A failed write leaves both the contents and the count as they were.
    if (failWrites) return false;
    files[path] = bytes;
    ++writes[path];
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in(data, size);
  const uint8_t how = in.Byte();
  const std::string original = in.Rest();
  const std::string path = "C:\\srv\\ZNTP.INI";
  FileBytes files;
  files.failWrites = how & 1;
  // Seeded past Write, so the file exists even with failWrites set and its write count starts at
  // 0.
  files.files[path] = original;

  zn::SettingsFileCheck check(files, path);
  check.Look();
  const std::optional<zn::SettingsFileNote> note = check.TakeNote();
  const std::string copy = path + zn::kUtf8CopySuffix;
  if (!zn::SpelledInUtf8(original)) {
    FUZZ_CHECK(!note && files.files.size() == 1 && files.files[path] == original, "a GBK file was touched");
  } else if (note && note->kind == zn::SettingsFileNote::Converted) {
    FUZZ_CHECK(files.files[copy] == original, "the copy is not the original");
    FUZZ_CHECK(files.files[path] == files.ToAnsi(zn::WithoutUtf8Mark(original)).text, "the file is not its conversion");
    FUZZ_CHECK(files.files[path].substr(0, 3) != "\xEF\xBB\xBF", "the mark was kept");
  } else {
    FUZZ_CHECK(files.files[path] == original, "a file left unconverted was changed");
  }
  if (note && note->kind == zn::SettingsFileNote::NotConverted)
    FUZZ_CHECK(note->lacking != 0 || note->error != 0, "left unconverted without a reason");
  // Adding on the left keeps the unsigned sizes from wrapping when the file is shorter than three
  // bytes.
  FUZZ_CHECK(zn::WithoutUtf8Mark(original).size() + 3 >= original.size(), "more than the mark taken");

  // Looked at again unchanged, or after its own conversion: nothing more.
  check.Look();
  // After a conversion StampOf reports one write instead of none, so this look meets a changed
  // stamp and must still stay silent.
  FUZZ_CHECK(!check.TakeNote(), "the same file told about twice");
  return 0;
}
