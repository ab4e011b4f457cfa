// A settings file saved as UTF-8, through the check that converts it: the
// platform's files and conversion in memory.
#include <gtest/gtest.h>

#include <map>

#include "FakeEventSink.h"
#include "guardian/SettingsFileWatch.h"
#include "record/EventRecord.h"
#include "settings/SettingsEncoding.h"
#include "settings/SettingsFileList.h"

using namespace zn;

namespace {

const std::string kFile = "C:\\srv\\ZNTP.INI";
const std::string kCopy = "C:\\srv\\ZNTP.INI.utf8";

std::string Bytes(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// Files as byte strings; the conversion maps the few UTF-8 texts the tests
// use, and takes "\xF0..." (a character outside GBK's plane) for lacking.
struct FakeFiles final : ISettingsFileBytes {
  std::map<std::string, std::string> files;
  std::map<std::string, uint64_t> writes;  // each write changes the stamp
  bool refuseCopy = false, refuseReplace = false;
  int reads = 0;

  void Put(const std::string& path, const std::string& bytes) {
    files[path] = bytes;
    ++writes[path];
  }
  std::optional<Stamp> StampOf(const std::string& path) override {
    if (!files.count(path)) return std::nullopt;
    return Stamp{writes[path], files[path].size()};
  }
  std::optional<std::string> ReadAll(const std::string& path) override {
    ++reads;
    if (!files.count(path)) return std::nullopt;
    return files[path];
  }
  // The list each file was made or protected with, last first.
  std::map<std::string, std::string> lists;
  std::vector<std::string> protectedAgain;
  bool WriteCopy(const std::string& path, const std::string& bytes, const char* sddl) override {
    if (refuseCopy) return false;
    Put(path, bytes);
    lists[path] = sddl;
    return true;
  }
  uint32_t Protect(const std::string& path, const char* sddl) override {
    protectedAgain.push_back(path);
    lists[path] = sddl;
    return 0;
  }
  bool ReplaceContents(const std::string& path, const std::string& bytes) override {
    if (refuseReplace || !files.count(path)) return false;
    Put(path, bytes);
    return true;
  }
  uint32_t LastError() override { return 5; }
  AnsiConversion ToAnsi(std::string_view utf8) override {
    AnsiConversion a;
    if (utf8.find('\xF0') != std::string_view::npos) {
      a.kind = AnsiConversion::Lacking;
      a.lacking = 0x1F600;
      return a;
    }
    if (utf8.find('\xFF') != std::string_view::npos) return a;  // not UTF-8
    a.kind = AnsiConversion::Converted;
    a.text = "GBK:" + std::string(utf8);
    return a;
  }
};

const std::string kUtf8Text = Bytes(u8"[服务器设置]\r\n启动参数=-port 27016\r\n");
const std::string kMark = "\xEF\xBB\xBF";

TEST(SettingsEncoding, WhatCountsAsUtf8) {
  struct Row {
    std::string bytes;
    bool utf8;
  };
  const Row rows[] = {
      {kUtf8Text, true},
      {kMark + kUtf8Text, true},
      {kMark + "[x]\r\n", true},  // the mark alone says so
      {Bytes(u8"; 注释\r\n[服务器设置]\r\n"), true},
      {std::string("[") + "\xb7\xfe\xce\xf1\xc6\xf7\xc9\xe8\xd6\xc3" + "]\r\n", false},  // the section in GBK
      {Bytes(u8"[其他]\r\n重试次数=7\r\n"), false},  // no section of ours: nothing to convert for
      {"", false},
      {"\xEF\xBB", false},
  };
  for (const Row& row : rows) EXPECT_EQ(SpelledInUtf8(row.bytes), row.utf8) << row.bytes;
  EXPECT_EQ(WithoutUtf8Mark(kMark + "x"), "x");
  EXPECT_EQ(WithoutUtf8Mark("x"), "x");
}

TEST(SettingsEncoding, ConvertedOnceWithTheOriginalKept) {
  for (const std::string& original : {kUtf8Text, kMark + kUtf8Text}) {
    FakeFiles files;
    files.Put(kFile, original);
    SettingsFileCheck check(files, kFile);
    check.Look();
    EXPECT_EQ(files.files[kFile], "GBK:" + kUtf8Text);  // without the mark
    EXPECT_EQ(files.files[kCopy], original);
    SettingsFileNote converted;
    converted.file = kFile;
    converted.copy = kCopy;
    EXPECT_EQ(check.TakeNote(), converted);
    EXPECT_EQ(check.TakeNote(), std::nullopt);  // told once

    // Its own write is no change; an unchanged file is not read again.
    const int reads = files.reads;
    for (int i = 0; i < 5; ++i) check.Look();
    EXPECT_EQ(files.reads, reads);
    EXPECT_EQ(check.TakeNote(), std::nullopt);
  }
}

// The original holds the same secrets: its copy gets the settings file's
// list, and the converted file gets it again (an editor's save by rename
// leaves the folder's); nothing is protected when nothing is converted.
TEST(SettingsEncoding, TheCopyAndTheFileGetTheSettingsFilesList) {
  FakeFiles files;
  files.Put(kFile, kUtf8Text);
  SettingsFileCheck check(files, kFile);
  check.Look();
  ASSERT_EQ(files.files[kCopy], kUtf8Text);
  EXPECT_EQ(files.lists[kCopy], kSettingsFileSddl);
  EXPECT_EQ(files.lists[kFile], kSettingsFileSddl);
  EXPECT_EQ(files.protectedAgain, std::vector<std::string>{kFile});

  FakeFiles refused;
  refused.Put(kFile, kUtf8Text);
  refused.refuseCopy = true;
  SettingsFileCheck again(refused, kFile);
  again.Look();
  EXPECT_TRUE(refused.protectedAgain.empty()) << "nothing converted, nothing touched";
  EXPECT_EQ(refused.files[kFile], kUtf8Text);
}

TEST(SettingsEncoding, AGbkFileOrNoneIsLeftAlone) {
  FakeFiles files;
  SettingsFileCheck check(files, kFile);
  check.Look();  // no file
  EXPECT_EQ(check.TakeNote(), std::nullopt);
  const std::string gbk = std::string("[") + "\xb7\xfe\xce\xf1\xc6\xf7\xc9\xe8\xd6\xc3" + "]\r\n";
  files.Put(kFile, gbk);
  check.Look();
  EXPECT_EQ(files.files[kFile], gbk);
  EXPECT_FALSE(files.files.count(kCopy));
  EXPECT_EQ(check.TakeNote(), std::nullopt);
  // A mark before text that is not UTF-8 after all: left alone, nothing said.
  files.Put(kFile, kMark + "[\xFF]");
  check.Look();
  EXPECT_EQ(files.files[kFile], kMark + "[\xFF]");
  EXPECT_EQ(check.TakeNote(), std::nullopt);
}

TEST(SettingsEncoding, ACharacterGbkLacksLeavesItUnconvertedToldOncePerChange) {
  FakeFiles files;
  const std::string lacking = kUtf8Text + Bytes(u8"+hostname \U0001F600\r\n");
  files.Put(kFile, lacking);
  SettingsFileCheck check(files, kFile);
  check.Look();
  EXPECT_EQ(files.files[kFile], lacking);
  EXPECT_FALSE(files.files.count(kCopy));
  std::optional<SettingsFileNote> note = check.TakeNote();
  ASSERT_TRUE(note);
  EXPECT_EQ(note->kind, SettingsFileNote::NotConverted);
  EXPECT_EQ(note->lacking, 0x1F600u);
  EXPECT_NE(NotConvertedMessage(*note).find("U+1F600"), std::string::npos);
  EXPECT_NE(NotConvertedMessage(*note).find(kFile), std::string::npos);

  check.Look();
  EXPECT_EQ(check.TakeNote(), std::nullopt);  // the same file: said already
  files.Put(kFile, lacking + "\r\n");          // edited, still lacking
  check.Look();
  EXPECT_TRUE(check.TakeNote());
  files.Put(kFile, kUtf8Text);  // the character taken out: converted now
  check.Look();
  ASSERT_TRUE((note = check.TakeNote()));
  EXPECT_EQ(note->kind, SettingsFileNote::Converted);
}

// Every writer asks before it writes: while the file stays UTF-8 it is told
// why, however often it asks and whether or not the note was taken; once
// the file is mended (or gone) nothing stands in the way.
TEST(SettingsEncoding, AFileLeftAsUtf8StopsEveryWriteUntilMended) {
  FakeFiles files;
  const std::string lacking = kUtf8Text + Bytes(u8"+hostname \U0001F600\r\n");
  files.Put(kFile, lacking);
  SettingsFileCheck check(files, kFile);
  check.Look();
  ASSERT_TRUE(check.TakeNote());
  for (int ask = 0; ask < 2; ++ask) {
    const std::optional<SettingsFileNote> standing = check.LeftAsUtf8();
    ASSERT_TRUE(standing) << ask;
    EXPECT_EQ(standing->lacking, 0x1F600u);
    EXPECT_EQ(check.TakeNote(), std::nullopt);  // told once, refused every time
  }
  const ESettingsLeftAsUtf8 refused(*check.LeftAsUtf8());
  EXPECT_EQ(std::string(refused.what()), NotConvertedMessage(refused.note) + "\r\n" + kLeftAsUtf8NotWritten);

  files.Put(kFile, "[GBK]\r\n");
  EXPECT_EQ(check.LeftAsUtf8(), std::nullopt);
  files.Put(kFile, lacking);
  EXPECT_TRUE(check.LeftAsUtf8());
  files.files.erase(kFile);
  EXPECT_EQ(check.LeftAsUtf8(), std::nullopt);
}

TEST(SettingsEncoding, AFileThatCannotBeWrittenStaysAsItIs) {
  for (bool copyRefused : {true, false}) {
    FakeFiles files;
    files.Put(kFile, kUtf8Text);
    files.refuseCopy = copyRefused;
    files.refuseReplace = !copyRefused;
    SettingsFileCheck check(files, kFile);
    check.Look();
    EXPECT_EQ(files.files[kFile], kUtf8Text);
    std::optional<SettingsFileNote> note = check.TakeNote();
    ASSERT_TRUE(note);
    EXPECT_EQ(note->kind, SettingsFileNote::NotConverted);
    EXPECT_EQ(note->error, 5u);
  }
}

TEST(SettingsEncoding, TheRecordsEntries) {
  SettingsFileNote converted;
  converted.file = kFile;
  converted.copy = kCopy;
  EXPECT_EQ(SettingsFileEntry(SettingsFileOutcome(converted), ""),
            (EventEntry{EventId::SettingsFileConverted, EventType::Information, {kFile, kCopy}}));
  SettingsFileNote lacking{SettingsFileNote::NotConverted, kFile, "", 0x1F600, 0};
  EXPECT_EQ(SettingsFileEntry(SettingsFileOutcome(lacking), ""),
            (EventEntry{EventId::SettingsFileNotConverted, EventType::Warning, {kFile, "U+1F600"}}));
  SettingsFileNote refused{SettingsFileNote::NotConverted, kFile, "", 0, 5};
  EXPECT_EQ(SettingsFileEntry(SettingsFileOutcome(refused), "Access denied."),
            (EventEntry{EventId::SettingsFileNotConverted, EventType::Warning, {kFile, "5 (Access denied.)"}}));
  EXPECT_EQ(CodePointText(0xE9), "U+00E9");
}

}  // namespace

// Each refused value and unknown key is told once per value, one a tick; a
// value taken in between makes the same refusal news again.
TEST(SettingRefusalNotices, OncePerValue) {
  SettingsFileWatch watch;
  sServerCFG read;
  auto refused = [](const char* key, const char* value) {
    return SettingRefusal{.why = SettingRefusal::OutOfRange, .key = key, .value = value, .used = "0", .lo = 0,
                          .hi = 65535};
  };
  auto drain = [&] {
    std::vector<std::string> told;
    for (int tick = 0; tick < 5; ++tick) {
      watch.Observe({}, read);
      if (std::optional<Outcome> o = watch.Notice())
        told.push_back(o->leftOut.size() > 1 ? o->leftOut[0] + "=" + o->leftOut[1] : o->leftOut[0]);
    }
    return told;
  };
  read.Refusals = {refused(kKeyStatusPort, "99999"),
                   {.why = SettingRefusal::UnknownKey, .key = "服务器日誌", .value = "", .used = ""}};
  EXPECT_EQ(drain(), (std::vector<std::string>{std::string(kKeyStatusPort) + "=99999", "服务器日誌"}));
  EXPECT_EQ(drain(), std::vector<std::string>{});  // the same file: nothing new
  read.Refusals = {refused(kKeyStatusPort, "70000"), read.Refusals[1]};
  EXPECT_EQ(drain(), std::vector<std::string>{std::string(kKeyStatusPort) + "=70000"});
  read.Refusals.clear();  // mended
  EXPECT_EQ(drain(), std::vector<std::string>{});
  read.Refusals = {refused(kKeyStatusPort, "70000")};
  EXPECT_EQ(drain(), std::vector<std::string>{std::string(kKeyStatusPort) + "=70000"});

  const Outcome o = SettingRefusalOutcome(refused(kKeyStatusPort, "99999"));
  EXPECT_EQ(o.kind, Outcome::SettingRefused);
  EXPECT_EQ(o.leftOut, (std::vector<std::string>{kKeyStatusPort, "99999", "0", "不在 0 到 65535 之间"}));
}
