// The shipped executable's own header: address-space randomisation (with
// high entropy), no execution from data pages, and nothing but system DLLs
// to load, so a copy into any server folder runs and no foreign DLL can be
// planted beside it. Read from the file by hand, not through the loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>

#include "support/WinTest.h"

namespace {

class PeFile {
 public:
  explicit PeFile(std::string bytes) : b_(std::move(bytes)) {
    if (b_.size() < 0x40 || U16(0) != 0x5A4D) return;  // "MZ"
    pe_ = U32(0x3C);
    ok_ = pe_ + 24 <= b_.size() && U32(pe_) == 0x00004550;  // "PE\0\0"
  }
  bool Ok() const { return ok_; }

  // COFF header right after the signature, then the optional header.
  uint16_t Machine() const { return U16(pe_ + 4); }
  uint16_t FileCharacteristics() const { return U16(pe_ + 22); }
  size_t Optional() const { return pe_ + 24; }
  uint16_t Magic() const { return U16(Optional()); }
  uint16_t DllCharacteristics() const { return U16(Optional() + 70); }
  // Data directories follow the 112-byte PE32+ fields: 8 bytes each.
  uint32_t DirectoryRva(int i) const { return U32(Optional() + 112 + 8 * i); }
  uint32_t DirectorySize(int i) const { return U32(Optional() + 112 + 8 * i + 4); }

  // The DLL names of the import directory, as written.
  std::vector<std::string> Imports() const {
    std::vector<std::string> names;
    size_t at = Offset(DirectoryRva(kImportDirectory));
    for (; at != 0 && at + 20 <= b_.size(); at += 20) {  // one descriptor each
      bool end = true;
      for (size_t k = 0; k < 20; ++k) end = end && b_[at + k] == 0;
      if (end) break;
      size_t name = Offset(U32(at + 12));
      if (name == 0) break;
      names.emplace_back(b_.c_str() + name, strnlen(b_.c_str() + name, b_.size() - name));
    }
    return names;
  }

  static constexpr int kImportDirectory = 1, kRelocationDirectory = 5;

 private:
  uint16_t U16(size_t at) const {
    if (at + 2 > b_.size()) return 0;
    return static_cast<uint16_t>(static_cast<uint8_t>(b_[at]) | static_cast<uint8_t>(b_[at + 1]) << 8);
  }
  uint32_t U32(size_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }

  // File offset of a relative virtual address, through the section table.
  size_t Offset(uint32_t rva) const {
    uint16_t sections = U16(pe_ + 6);
    size_t table = Optional() + U16(pe_ + 20);
    for (uint16_t s = 0; s < sections; ++s) {
      size_t h = table + 40 * s;
      uint32_t va = U32(h + 12), size = std::max(U32(h + 8), U32(h + 16)), raw = U32(h + 20);
      if (rva >= va && rva < va + size) return raw + (rva - va);
    }
    return 0;
  }

  std::string b_;
  size_t pe_ = 0;
  bool ok_ = false;
};

TEST(Hardening, ExecutableHeader) {
  PeFile pe(wt::ReadFile(wt::BinFolder() + "Zenthrop.exe"));
  ASSERT_TRUE(pe.Ok());
  EXPECT_EQ(pe.Machine(), 0x8664);  // x86-64
  ASSERT_EQ(pe.Magic(), 0x20B);     // PE32+

  const uint16_t dll = pe.DllCharacteristics();
  EXPECT_TRUE(dll & 0x0040) << "DYNAMIC_BASE missing: " << std::hex << dll;
  EXPECT_TRUE(dll & 0x0020) << "HIGH_ENTROPY_VA missing: " << std::hex << dll;
  EXPECT_TRUE(dll & 0x0100) << "NX_COMPAT missing: " << std::hex << dll;
  // Randomisation needs the relocations: a linker that drops them leaves the
  // flag set and the image fixed at its preferred base.
  EXPECT_FALSE(pe.FileCharacteristics() & 0x0001) << "relocations stripped";
  EXPECT_GT(pe.DirectorySize(PeFile::kRelocationDirectory), 0u);
}

TEST(Hardening, ImportsOnlySystemDlls) {
  PeFile pe(wt::ReadFile(wt::BinFolder() + "Zenthrop.exe"));
  ASSERT_TRUE(pe.Ok());
  const std::set<std::string> system = {"kernel32.dll", "user32.dll",  "gdi32.dll",    "advapi32.dll",
                                        "shell32.dll",  "ole32.dll",   "oleaut32.dll", "comctl32.dll",
                                        "comdlg32.dll", "msvcrt.dll",  "ws2_32.dll",   "shlwapi.dll",
                                        "version.dll",  "uxtheme.dll", "imm32.dll",
                                        // The alerts: Windows' own HTTP client, crypto provider and Base64.
                                        "winhttp.dll", "bcrypt.dll", "crypt32.dll",
                                        // Files opened relative to a held folder; who holds the server's log.
                                        "ntdll.dll", "rstrtmgr.dll"};
  std::vector<std::string> imports = pe.Imports();
  EXPECT_GE(imports.size(), 2u);  // at least KERNEL32 and msvcrt: the walk found the table
  for (std::string name : imports) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_TRUE(system.count(lower)) << name << " is not a system DLL";
  }
  EXPECT_TRUE(std::find(imports.begin(), imports.end(), "KERNEL32.dll") != imports.end());
}

}  // namespace
