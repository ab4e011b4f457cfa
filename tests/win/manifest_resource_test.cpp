// The executable's application manifest as the platform reads it: the one
// manifest resource (type 24, id 1) found by the loader, turned into an
// activation context by the side-by-side parser, and asked for what each of
// its parts decides. Wine ignores the execution level itself (it never
// prompts), so the level is checked as the manifest states it; the DPI
// awareness it does apply, which the 144-DPI window test sees.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "support/WinTest.h"

using namespace zn;

namespace {

// Windows 10 and Windows 11 share one supported-OS identifier.
constexpr GUID kWindows10 = {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
constexpr GUID kWindows7 = {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}};

struct ActivationContext {
  HANDLE handle = INVALID_HANDLE_VALUE;
  explicit ActivationContext(const std::string& exe) {
    ACTCTXA ctx{};
    ctx.cbSize = sizeof ctx;
    ctx.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.lpSource = exe.c_str();
    ctx.lpResourceName = MAKEINTRESOURCEA(1);
    handle = CreateActCtxA(&ctx);
  }
  ~ActivationContext() {
    if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
  }
  ActivationContext(const ActivationContext&) = delete;
  ActivationContext& operator=(const ActivationContext&) = delete;
};

std::vector<ULONG_PTR> ManifestIds(HMODULE module) {
  std::vector<ULONG_PTR> ids;
  EnumResourceNamesA(
      module, MAKEINTRESOURCEA(24),
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR out) -> BOOL {
        reinterpret_cast<std::vector<ULONG_PTR>*>(out)->push_back(
            IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : ~ULONG_PTR{0});
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
  return ids;
}

std::wstring Setting(HANDLE context, const wchar_t* ns, const wchar_t* name) {
  wchar_t buffer[256] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, ns, name, buffer, std::size(buffer), &written)) return L"<none>";
  return buffer;
}

TEST(ManifestResource, OneManifestTheLoaderReadsAtProcessCreation) {
  const std::string exe = wt::BinFolder() + "Zenthrop.exe";
  Library module(LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  ASSERT_TRUE(module);
  EXPECT_EQ(ManifestIds(module.get()), std::vector<ULONG_PTR>{1});
  HRSRC found = FindResourceA(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_TRUE(found);
  HGLOBAL loaded = LoadResource(module.get(), found);
  ASSERT_TRUE(loaded);
  const std::string text(static_cast<const char*>(LockResource(loaded)), SizeofResource(module.get(), found));
  EXPECT_EQ(text.rfind("<?xml", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("requireAdministrator"), std::string::npos);
}

TEST(ManifestResource, ThePlatformReadsTheLevelTheSystemsAndTheDpiAwareness) {
  const std::string exe = wt::BinFolder() + "Zenthrop.exe";
  ActivationContext context(exe);
  ASSERT_NE(context.handle, INVALID_HANDLE_VALUE) << "the side-by-side parser refused it: " << GetLastError();

  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  ASSERT_TRUE(QueryActCtxW(0, context.handle, nullptr, RunlevelInformationInActivationContext, &level, sizeof level,
                           nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
  EXPECT_FALSE(level.UiAccess);

  // A count, then that many elements. Trap: mingw-w64's header still has
  // the element without MaxVersionTested (20 bytes, from offset 4); the
  // platform has answered with the longer one since Windows 10 1903, and
  // Wine does too, so the records are read with that layout.
  struct Element {
    GUID Id;
    ACTCTX_COMPATIBILITY_ELEMENT_TYPE Type;
    ULONGLONG MaxVersionTested;
  };
  struct Information {
    DWORD ElementCount;
    Element Elements[8];
  };
  static_assert(sizeof(Element) == 32 && offsetof(Information, Elements) == 8);
  Information compat{};
  SIZE_T needed = 0;
  ASSERT_TRUE(QueryActCtxW(0, context.handle, nullptr, CompatibilityInformationInActivationContext, &compat,
                           sizeof compat, &needed));
  ASSERT_LE(compat.ElementCount, std::size(compat.Elements));
  EXPECT_EQ(needed, offsetof(Information, Elements) + compat.ElementCount * sizeof(Element));
  bool windows10 = false, windows7 = false;
  int systems = 0;
  for (DWORD i = 0; i < compat.ElementCount; ++i) {
    if (compat.Elements[i].Type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
    ++systems;
    windows10 |= IsEqualGUID(compat.Elements[i].Id, kWindows10) != FALSE;
    windows7 |= IsEqualGUID(compat.Elements[i].Id, kWindows7) != FALSE;
  }
  EXPECT_EQ(systems, 5);  // Vista, 7, 8, 8.1, 10 and 11
  EXPECT_TRUE(windows10);
  EXPECT_TRUE(windows7);

  EXPECT_EQ(Setting(context.handle, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, System");
  EXPECT_EQ(Setting(context.handle, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true");
}

}  // namespace
