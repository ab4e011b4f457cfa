// The held folder under Wine: names opened relative to a folder's handle,
// a folder renamed and replaced after it was opened still the one listed
// and deleted from, a file deleted through its own handle, a new folder and
// a copy made through handles. Wine makes no junctions (CreateSymbolicLink
// succeeds and makes nothing): the link refusal is the rule's
// (tests/native/framework/held_path_test.cpp).
#include <windows.h>

#include <gtest/gtest.h>
#include <sddl.h>

#include <string>

#include "framework/HeldFolder_win.h"

namespace zn {
namespace {

class HeldFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root_ = std::wstring(temp) + L"held" + std::to_wstring(GetCurrentProcessId());
    outside_ = root_ + L"-outside";
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(outside_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((root_ + L"\\logs").c_str(), nullptr));
  }
  void TearDown() override {
    Remove(root_);
    Remove(outside_);
  }
  static void Write(const std::wstring& path, const std::string& bytes) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "create " << GetLastError();
    DWORD put = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    CloseHandle(h);
  }
  static bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  static void Remove(const std::wstring& folder) {
    WIN32_FIND_DATAW d;
    const HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &d);
    if (f != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = d.cFileName;
        if (name == L"." || name == L"..") continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(folder + L"\\" + name);
        else DeleteFileW((folder + L"\\" + name).c_str());
      } while (FindNextFileW(f, &d));
      FindClose(f);
    }
    RemoveDirectoryW(folder.c_str());
  }
  std::wstring root_, outside_;
};

TEST_F(HeldFolderTest, ListsOpensAndDeletesThroughHandles) {
  Write(root_ + L"\\logs\\L0101000.log", "x");
  Write(root_ + L"\\logs\\L0101001.log", "yy");
  ASSERT_TRUE(CreateDirectoryW((root_ + L"\\logs\\sub").c_str(), nullptr));
  const HeldFolder root = HeldFolder::OpenRoot(root_);
  ASSERT_TRUE(root) << RefusalName(root.refusal()) << " " << root.error();
  const HeldFolder logs = root.Open(root_ + L"\\logs");
  ASSERT_TRUE(logs) << RefusalName(logs.refusal()) << " " << logs.error();
  std::vector<HeldEntry> entries;
  ASSERT_TRUE(logs.List(entries));
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    if (e.name == L"sub") {
      EXPECT_TRUE(e.folder());
    }
    if (e.name == L"L0101001.log") {
      EXPECT_EQ(e.size, 2u);
    }
  }
  EXPECT_EQ(logs.OpenFile(L"sub").refusal(), Refusal::NotPlain);
  EXPECT_EQ(logs.OpenFile(L"none.log").refusal(), Refusal::Missing);
  EXPECT_EQ(logs.OpenFile(L"..\\..\\x").refusal(), Refusal::BadName);
  EXPECT_EQ(logs.OpenChild(L"L0101000.log").refusal(), Refusal::NotPlain);
  HeldFile file = logs.OpenFile(L"L0101000.log");
  ASSERT_TRUE(file) << RefusalName(file.refusal()) << " " << file.error();
  EXPECT_EQ(file.Delete(), 0u);
  EXPECT_FALSE(Exists(root_ + L"\\logs\\L0101000.log"));
  EXPECT_TRUE(Exists(root_ + L"\\logs\\L0101001.log"));
  // A path that is not below the root is never walked.
  EXPECT_EQ(root.Open(outside_).refusal(), Refusal::BadName);
  EXPECT_EQ(root.Open(root_ + L"\\none").refusal(), Refusal::Missing);
}

TEST_F(HeldFolderTest, AFolderSwappedAfterItWasOpenedIsStillTheOneWorkedOn) {
  Write(root_ + L"\\logs\\L0101000.log", "old");
  const HeldFolder root = HeldFolder::OpenRoot(root_);
  const HeldFolder logs = root.Open(root_ + L"\\logs");
  ASSERT_TRUE(logs);
  // Renamed away and replaced by a folder of the same name holding files
  // of the same names and one more.
  ASSERT_TRUE(MoveFileW((root_ + L"\\logs").c_str(), (root_ + L"\\logs-moved").c_str())) << GetLastError();
  ASSERT_TRUE(CreateDirectoryW((root_ + L"\\logs").c_str(), nullptr));
  Write(root_ + L"\\logs\\L0101000.log", "other");
  Write(root_ + L"\\logs\\L0101999.log", "other");
  std::vector<HeldEntry> entries;
  ASSERT_TRUE(logs.List(entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, L"L0101000.log");
  EXPECT_EQ(logs.OpenFile(L"L0101999.log").refusal(), Refusal::Missing);
  HeldFile file = logs.OpenFile(L"L0101000.log");
  ASSERT_TRUE(file) << RefusalName(file.refusal()) << " " << file.error();
  EXPECT_EQ(file.Delete(), 0u);
  // Windows deletes the file object, the moved folder's; Wine deletes by
  // the name the folder had, and only while that name is still the same
  // file, so there the moved folder's file stays: either way the
  // replacement's files are never touched.
  EXPECT_TRUE(Exists(root_ + L"\\logs\\L0101000.log"));
  EXPECT_TRUE(Exists(root_ + L"\\logs\\L0101999.log"));
}

TEST_F(HeldFolderTest, CreatesAFolderAndCopiesIntoIt) {
  Write(root_ + L"\\logs\\swds.dll", std::string(200000, 'd'));
  const HeldFolder root = HeldFolder::OpenRoot(root_);
  const HeldFolder logs = root.OpenChild(L"logs");
  ASSERT_TRUE(logs);
  PSECURITY_DESCRIPTOR sd = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1,
                                                                   &sd, nullptr));
  const SecurityDescriptor owned(sd);
  const HeldFolder aside = root.CreateFolder(L"aside", sd);
  ASSERT_TRUE(aside) << RefusalName(aside.refusal()) << " " << aside.error();
  EXPECT_EQ(root.CreateFolder(L"aside", sd).error(), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(logs.CopyFile(L"swds.dll", aside, L"swds.dll", sd), 0u);
  HeldOutcome why;
  EXPECT_EQ(logs.CopyFile(L"swds.dll", aside, L"swds.dll", sd, &why), static_cast<uint32_t>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(logs.CopyFile(L"none.dll", aside, L"none.dll", sd, &why), static_cast<uint32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(why.refusal, Refusal::Missing);
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExW((root_ + L"\\aside\\swds.dll").c_str(), GetFileExInfoStandard, &a));
  EXPECT_EQ(a.nFileSizeLow, 200000u);
}

TEST_F(HeldFolderTest, NamesConvertExactlyOrNotAtAll) {
  EXPECT_EQ(Narrow(Wide("\xc8\xd5\xd6\xbe")), "\xc8\xd5\xd6\xbe");  // 日志 in code page 936
  EXPECT_EQ(Narrow(L"\u0e01"), "");  // no counterpart in 936: never a best-fit letter
}

}  // namespace
}  // namespace zn
