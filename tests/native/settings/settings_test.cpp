#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "FakeProfile.h"
#include "settings/ServerCFG.h"
#include "settings/SettingsCheck.h"

using namespace zn;

namespace {

const std::string kFolder = "C:\\srv\\";
const std::string kFile = kFolder + "ZNTP.INI";

struct SettingsTest : ::testing::Test {
  FakeProfile profile;
  TIniFile ini{profile, kFile};
  sServerCFG record;
};

TEST_F(SettingsTest, MissingFileGivesDefaultsAndCreatesNothing) {
  LoadSettings(record, ini, kFolder);
  EXPECT_EQ(record.ServerPath, kFolder);
  EXPECT_EQ(record.ServerParams, kDefaultServerParams);
  EXPECT_FALSE(record.AutoRetry);
  EXPECT_EQ(record.RetryCount, 3);
  EXPECT_TRUE(record.StartServer);
  EXPECT_TRUE(record.HideWindow);
  EXPECT_TRUE(profile.writes.empty());
}

TEST_F(SettingsTest, LoadAppliesValueRules) {
  struct Row {
    const char* key;
    const char* value;
    std::function<bool(const sServerCFG&)> check;
  };
  const Row rows[] = {
      {kKeyServerPath, "", [](auto& r) { return r.ServerPath.empty(); }},  // empty is not the default
      {kKeyServerParams, "", [](auto& r) { return r.ServerParams.empty(); }},
      {kKeyAutoRetry, "2", [](auto& r) { return r.AutoRetry; }},
      {kKeyAutoRetry, "true", [](auto& r) { return !r.AutoRetry; }},  // invalid: default off
      {kKeyStartServer, "true", [](auto& r) { return r.StartServer; }},  // invalid: default on
      {kKeyStartServer, "0", [](auto& r) { return !r.StartServer; }},
      {kKeyHideWindow, "0x0", [](auto& r) { return !r.HideWindow; }},
      {kKeyRetryCount, "0x10", [](auto& r) { return r.RetryCount == 16; }},
      {kKeyRetryCount, "abc", [](auto& r) { return r.RetryCount == 3; }},
      {kKeyRetryCount, "255", [](auto& r) { return r.RetryCount == 255; }},
      {kKeyRetryCount, "300", [](auto& r) { return r.RetryCount == 255; }},  // saturates, never wraps
      {kKeyRetryCount, "-1", [](auto& r) { return r.RetryCount == 0; }},
      {kKeyRetryCount, "$FFFFFFFF", [](auto& r) { return r.RetryCount == 0; }},
  };
  for (const Row& row : rows) {
    FakeProfile p;
    TIniFile f{p, kFile};
    p.Set(kFile, row.key, row.value);
    sServerCFG r;
    LoadSettings(r, f, kFolder);
    EXPECT_TRUE(row.check(r)) << row.key << "=" << row.value;
  }
}

// A long value is read whole up to the bound; past it the key is invalid,
// and Apply or install never write it back shorter unless the operator
// changed the field.
TEST_F(SettingsTest, LongValuesReadWholeAndNeverWrittenBackShorter) {
  const size_t bound = IProfile::kMaxValue;
  struct Row {
    const char* key;
    size_t size;
    bool whole;  // read whole, else the default
  };
  const Row rows[] = {
      {kKeyServerParams, 3000, true},         {kKeyServerParams, 5000, true},
      {kKeyServerParams, bound, true},        {kKeyServerParams, bound + 1, false},
      {kKeyServerParams, 40000, false},       {kKeyServerPath, 3000, true},
      {kKeyServerPath, 40000, false},         {kKeyRetryCount, 40000, false},
      {kKeyStartServer, 40000, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " of " + std::to_string(row.size) + " bytes");
    FakeProfile p;
    TIniFile f{p, kFile};
    // Digits, so a number key read whole would be a valid number.
    const std::string value = std::string(row.size - 1, '0') + "1";
    p.Set(kFile, row.key, value);
    sServerCFG r;
    LoadSettings(r, f, kFolder);
    // What an empty file loads, with the value in its field when read whole.
    sServerCFG expected;
    FakeProfile none;
    TIniFile empty{none, kFile};
    LoadSettings(expected, empty, kFolder);
    if (row.whole && row.key == std::string(kKeyServerParams)) expected.ServerParams = value;
    if (row.whole && row.key == std::string(kKeyServerPath)) expected.ServerPath = value;
    EXPECT_EQ(r.ServerParams, expected.ServerParams);
    EXPECT_EQ(r.ServerPath, expected.ServerPath);
    EXPECT_EQ(r.RetryCount, expected.RetryCount);
    EXPECT_EQ(r.StartServer, expected.StartServer);

    // Apply with the window's fields as the load filled them.
    StoreSettings(r, f, FormEntry(r.ServerPath, r.ServerParams, r.AutoRetry, std::to_string(r.RetryCount),
                                  r.StartServer, r.HideWindow));
    EXPECT_EQ(p.Get(kFile, row.key), value) << "written back changed";
    EXPECT_EQ(p.writes.size(), row.whole ? 6u : 5u);

    sServerCFG g;
    sServerCFG d;
    d.ServerParams = "record params";
    GuardianRead(g, f, d);
    // Apply wrote the other keys; an overlong one falls back to the record.
    const bool params = row.key == std::string(kKeyServerParams);
    EXPECT_EQ(g.ServerParams, !params ? kDefaultServerParams : row.whole ? value : "record params");
  }
}

TEST_F(SettingsTest, AnOverlongValueTheOperatorChangedIsWritten) {
  profile.Set(kFile, kKeyServerParams, std::string(40000, 'p'));
  LoadSettings(record, ini, kFolder);
  StoreSettings(record, ini, FormEntry(kFolder, "-game cstrike -port 27016", false, "3", true, true));
  EXPECT_EQ(profile.Get(kFile, kKeyServerParams), "-game cstrike -port 27016");
  EXPECT_EQ(profile.writes.size(), 6u);
}

TEST_F(SettingsTest, AValueTooLongToReadIsNeverWritten) {
  ini.WriteString(kSection, kKeyServerParams, std::string(IProfile::kMaxValue, 'p'));
  EXPECT_THROW(ini.WriteString(kSection, kKeyServerParams, std::string(IProfile::kMaxValue + 1, 'p')),
               EIniFileException);
  EXPECT_EQ(profile.writes.size(), 1u);
  EXPECT_EQ(profile.Get(kFile, kKeyServerParams).size(), IProfile::kMaxValue);
}

TEST_F(SettingsTest, StoreSetsRecordThenWritesKeysInOrder) {
  StoreSettings(record, ini, FormEntry("D:\\cs", "", true, "0x10", false, true));
  EXPECT_EQ(record.ServerPath, "D:\\cs");
  EXPECT_EQ(record.RetryCount, 16);
  const std::vector<std::string> order = {kKeyServerPath, kKeyServerParams, kKeyAutoRetry,
                                          kKeyRetryCount, kKeyStartServer, kKeyHideWindow};
  EXPECT_EQ(profile.writes, order);
  EXPECT_EQ(profile.Get(kFile, kKeyServerParams), "");  // written, not deleted
  EXPECT_EQ(profile.Get(kFile, kKeyAutoRetry), "1");
  EXPECT_EQ(profile.Get(kFile, kKeyRetryCount), "16");
  EXPECT_EQ(profile.Get(kFile, kKeyStartServer), "0");
  EXPECT_EQ(profile.Get(kFile, kKeyHideWindow), "1");
}

TEST_F(SettingsTest, StoreRetryCountText) {
  const std::pair<const char*, const char*> cases[] = {
      {"abc", "3"}, {"0x10", "16"}, {"300", "255"}, {"-5", "0"}, {"", "3"}, {" 7", "7"}, {"7 ", "3"}};
  for (auto [text, stored] : cases) {
    FakeProfile p;
    TIniFile f{p, kFile};
    sServerCFG r;
    StoreSettings(r, f, FormEntry("x", "y", false, text, true, true));
    EXPECT_EQ(p.Get(kFile, kKeyRetryCount), stored) << text;
  }
}

TEST_F(SettingsTest, RefusedWriteStopsAtFailingKeyWithRecordComplete) {
  profile.refuseFromWrite = 3;  // the retry count is the fourth key
  try {
    StoreSettings(record, ini, FormEntry("D:\\cs", "-game x", true, "9", false, false));
    FAIL() << "no exception";
  } catch (const EIniFileException& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + kFile);
  }
  EXPECT_EQ(record.RetryCount, 9);
  EXPECT_FALSE(record.HideWindow);
  EXPECT_EQ(profile.writes.size(), 3u);
  EXPECT_FALSE(profile.Has(kFile, kKeyRetryCount));
  EXPECT_FALSE(profile.Has(kFile, kKeyHideWindow));
}

TEST_F(SettingsTest, GuardianReadKeepsFullRangeAndRecordDefaults) {
  record.ServerPath = "E:\\hl\\";
  record.ServerParams = "-p";
  record.AutoRetry = true;
  record.RetryCount = 5;
  record.StartServer = false;
  record.HideWindow = false;
  sServerCFG g;
  GuardianRead(g, ini, record);
  EXPECT_EQ(g.ServerPath, "E:\\hl\\");
  EXPECT_EQ(g.ServerParams, "-p");
  EXPECT_TRUE(g.AutoRetry);
  EXPECT_EQ(g.RetryCount, 5);
  EXPECT_FALSE(g.StartServer);
  EXPECT_FALSE(g.HideWindow);

  profile.Set(kFile, kKeyRetryCount, "300");
  profile.Set(kFile, kKeyStartServer, "1");
  GuardianRead(g, ini, record);
  EXPECT_EQ(g.RetryCount, 300);
  EXPECT_TRUE(g.StartServer);
  profile.Set(kFile, kKeyRetryCount, "-4");
  GuardianRead(g, ini, record);
  EXPECT_EQ(g.RetryCount, -4);
}

// The error-box watch's key: on unless the file says 0, only ever read.
TEST_F(SettingsTest, ErrorDialogCheckIsOnUnlessTheFileSaysZero) {
  struct Row {
    const char* value;  // null: no key
    bool on;
  };
  for (const Row& row : {Row{nullptr, true}, Row{"0", false}, Row{"1", true}, Row{"2", true}, Row{"$0", false},
                         Row{"off", true}, Row{"", true}, Row{" 0", false}}) {
    FakeProfile p;
    TIniFile file{p, kFile};
    if (row.value) p.Set(kFile, kKeyErrorDialogCheck, row.value);
    sServerCFG g;
    g.ErrorDialogCheck = !row.on;  // the read sets it, whatever it held
    GuardianRead(g, file, record);
    EXPECT_EQ(g.ErrorDialogCheck, row.on) << (row.value ? row.value : "(none)");
  }
  // Apply writes the six keys and never this one.
  StoreSettings(record, ini, FormEntry("C:\\srv\\", "-p", false, "3", true, true));
  EXPECT_FALSE(profile.Has(kFile, kKeyErrorDialogCheck));
}

}  // namespace

TEST(StatusSettings, ReadOnlyKeysWithTheirRanges) {
  struct Row {
    const char* port;
    const char* address;
    int32_t wantPort;
    const char* wantAddress;
  } rows[] = {
      {nullptr, nullptr, 0, "127.0.0.1"},  // absent: off, and loopback
      {"9150", nullptr, 9150, "127.0.0.1"},
      {"$23C6", "0.0.0.0", 9158, "0.0.0.0"},
      {"65535", "192.168.1.5", 65535, "192.168.1.5"},
      {"65536", "", 0, ""},  // out of range: off; an empty address stays empty (the endpoint takes loopback)
      {"-1", nullptr, 0, "127.0.0.1"},
      {"abc", nullptr, 0, "127.0.0.1"},
  };
  for (const Row& r : rows) {
    FakeProfile p;
    zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
    if (r.port) p.Set(ini.FileName(), zn::kKeyStatusPort, r.port);
    if (r.address) p.Set(ini.FileName(), zn::kKeyStatusAddress, r.address);
    const zn::StatusSettings s = zn::ReadStatusSettings(ini);
    EXPECT_EQ(s.Port, r.wantPort) << (r.port ? r.port : "-");
    EXPECT_EQ(s.Address, r.wantAddress);
    EXPECT_TRUE(p.writes.empty());
  }
}

TEST(ServerLogSettings, ReadOnlyKeysWithTheirRanges) {
  struct Row {
    const char* on;
    const char* size;
    const char* keep;
    const char* gameKeep;
    const char* total;
    zn::ServerLogSettings want;
  } rows[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, {false, 10, 7, 0, 1024}},  // absent: off, the defaults
      {"1", "1", "0", "30", "0", {true, 1, 0, 30, 0}},
      {"1", "1024", "36500", "36500", "1048576", {true, 1024, 36500, 36500, 1048576}},
      // Out of range: the size's default; a deletion rule's refusal, so
      // that it deletes nothing the operator meant to keep.
      {"0", "0", "-1", "36501", "-5", {false, 10, -1, -1, -1}},
      {"1", "1025", "abc", "$1E", "1048577", {true, 10, -1, 30, -1}},
      {"1", nullptr, "", "", "", {true, 10, 7, 0, 1024}},  // empty: the defaults
  };
  for (const Row& r : rows) {
    FakeProfile p;
    zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
    if (r.on) p.Set(ini.FileName(), zn::kKeyServerLog, r.on);
    if (r.size) p.Set(ini.FileName(), zn::kKeyLogSizeMB, r.size);
    if (r.keep) p.Set(ini.FileName(), zn::kKeyLogKeepDays, r.keep);
    if (r.gameKeep) p.Set(ini.FileName(), zn::kKeyGameLogKeepDays, r.gameKeep);
    if (r.total) p.Set(ini.FileName(), zn::kKeyLogTotalMB, r.total);
    EXPECT_EQ(zn::ReadServerLogSettings(ini), r.want) << (r.size ? r.size : "-");
    EXPECT_TRUE(p.writes.empty());
  }
  // Apply never writes them.
  FakeProfile p;
  zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
  zn::sServerCFG record;
  zn::StoreSettings(record, ini, zn::FormEntry("C:\\cs\\", "-p", false, "3", true, true));
  for (const char* key :
       {zn::kKeyServerLog, zn::kKeyLogSizeMB, zn::kKeyLogKeepDays, zn::kKeyGameLogKeepDays, zn::kKeyLogTotalMB})
    EXPECT_FALSE(p.Has(ini.FileName(), key)) << key;
}

// Every number and flag of the section is read by one rule: the full-width
// digits a Chinese input method types count as ASCII, and a value the read
// does not take is named with what counts instead.
TEST(SettingRefusals, OneRuleForEveryNumberKey) {
  struct Row {
    const char* key;
    const char* value;
    const char* understood;  // ValueText of what the read took
    std::optional<zn::SettingRefusal::Why> why;
  } rows[] = {
      {zn::kKeyLogKeepDays, "\xa3\xb3\xa3\xb0", "30", std::nullopt},               // ３０
      {zn::kKeyStatusPort, "\xa3\xb9\xa3\xb6\xa3\xb0\xa3\xb1", "9601", std::nullopt},  // ９６０１
      {zn::kKeyRetryCount, "\xa3\xb1\xa3\xb2", "12", std::nullopt},
      {zn::kKeyStartServer, "\xa3\xb0", "0", std::nullopt},                        // ０: off, as typed
      {zn::kKeyUpdateCheckMinutes, "\xa3\xad\xa3\xb1", "60", zn::SettingRefusal::OutOfRange},  // －１
      // A deletion key's refusal keeps every log.
      {zn::kKeyLogKeepDays, "-1", "-1", zn::SettingRefusal::OutOfRange},
      {zn::kKeyStatusPort, "99999", "0", zn::SettingRefusal::OutOfRange},
      {zn::kKeyStatusPort, "9 601", "0", zn::SettingRefusal::NotANumber},
      {zn::kKeyUpdateCheckMinutes, "15", "60", zn::SettingRefusal::OutOfRange},
      {zn::kKeyLogSizeMB, "0", "10", zn::SettingRefusal::OutOfRange},
      {zn::kKeySilenceSeconds, "abc", "60", zn::SettingRefusal::NotANumber},
      {zn::kKeyHangCheck, "yes", "0", zn::SettingRefusal::NotANumber},
      {zn::kKeyErrorDialogCheck, "true", "1", zn::SettingRefusal::NotANumber},
      {zn::kKeySilenceSeconds, "0x10", "16", std::nullopt},
      {zn::kKeySilenceSeconds, "\xa3\xb0x10", "16", std::nullopt},  // ０x10
      {zn::kKeyRestartTimes, "whenever", "whenever", std::nullopt},  // a text's rule is its reader's
      {zn::kKeyStatusPort, "", "0", zn::SettingRefusal::NotANumber},
      {zn::kKeyStatusPort, "\x01", "0", zn::SettingRefusal::NotANumber},  // found by the fuzzer: no absent key
      {zn::kKeyStatusPort, "\x02", "0", zn::SettingRefusal::NotANumber},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + "=" + r.value);
    FakeProfile p;
    zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
    p.Set(ini.FileName(), r.key, r.value);
    zn::sServerCFG window, read;
    zn::LoadSettings(window, ini, "C:\\cs\\");
    zn::GuardianRead(read, ini, window);
    for (const zn::SettingKey& k : zn::kSettingKeys)
      if (std::string(k.key) == r.key) {
        EXPECT_EQ(zn::ValueText(read, k), r.understood);
      }
    if (!r.why) {
      EXPECT_TRUE(read.Refusals.empty());
      continue;
    }
    ASSERT_EQ(read.Refusals.size(), 1u);
    const zn::SettingRefusal& got = read.Refusals[0];
    EXPECT_EQ(got.why, *r.why);
    EXPECT_EQ(got.key, r.key);
    EXPECT_EQ(got.value, r.value);
    const zn::SettingKey* row = nullptr;
    for (const zn::SettingKey& k : zn::kSettingKeys)
      if (std::string(k.key) == r.key) row = &k;
    EXPECT_EQ(got.used, row && row->refusedText ? row->refusedText : r.understood);
    EXPECT_FALSE(zn::RefusalText(got).empty());
  }
}

// Absent keys are no refusal; a key no row names is, and so is an overlong
// value, named by its start. Keys match in any case of their ASCII letters,
// as the platform reads them.
TEST(SettingRefusals, UnknownKeysAndOverlongValues) {
  FakeProfile p;
  zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
  zn::sServerCFG window, read;
  zn::GuardianRead(read, ini, window);
  EXPECT_TRUE(read.Refusals.empty());

  p.Set(ini.FileName(), "服务器日誌", "1");  // a typo of 服务器日志
  p.Set(ini.FileName(), "cpu亲和", "0,1");
  p.Set(ini.FileName(), zn::kKeyAlertAddress, std::string(zn::IProfile::kMaxValue + 1, 'a'));
  zn::GuardianRead(read, ini, window);
  ASSERT_EQ(read.Refusals.size(), 2u);
  EXPECT_EQ(read.Refusals[0].why, zn::SettingRefusal::Overlong);
  EXPECT_EQ(read.Refusals[0].key, zn::kKeyAlertAddress);
  EXPECT_EQ(read.Refusals[0].value, std::string(64, 'a') + "...");
  EXPECT_EQ(read.Refusals[1].why, zn::SettingRefusal::UnknownKey);
  EXPECT_EQ(read.Refusals[1].key, "服务器日誌");
  EXPECT_EQ(read.Refusals[1].value, "");  // a misspelt key may hold a secret
  // A secret too long to read is not shown either.
  p.Set(ini.FileName(), zn::kKeyAlertSecret, std::string(zn::IProfile::kMaxValue + 1, 's'));
  zn::GuardianRead(read, ini, window);
  ASSERT_EQ(read.Refusals.size(), 3u);
  EXPECT_EQ(read.Refusals[1].key, zn::kKeyAlertSecret);
  EXPECT_EQ(read.Refusals[1].value.find('s'), std::string::npos);
  // A second read starts afresh.
  p.values.clear();
  zn::GuardianRead(read, ini, window);
  EXPECT_TRUE(read.Refusals.empty());
}

// Apply after a hand edit of the file since the window read it: the keys the
// operator did not change in the window keep the file's value (and the
// record takes it), the changed ones are written, a key changed in both is
// asked about. A file nobody edited gets all six keys, as ever.
TEST(ApplyAfterHandEdit, KeepsTheEditsAndAsksWhereBothChanged) {
  const std::string file = "C:\\cs\\ZNTP.INI";
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> byHand;
    bool toggleHide;
    const char* typedParams;  // null: as loaded
    std::optional<bool> answer;  // the question's, when one is expected
    std::map<std::string, std::string> want;  // the file after Apply
    std::vector<std::string> writes;
    std::vector<std::string> kept;
  } cases[] = {
      {"untouched file: all six", {}, true, nullptr, std::nullopt,
       {{kKeyServerParams, "-game cstrike"}, {kKeyHideWindow, "0"}, {kKeyStartServer, "1"}},
       {kKeyServerPath, kKeyServerParams, kKeyAutoRetry, kKeyRetryCount, kKeyStartServer, kKeyHideWindow}, {}},
      {"parameters edited, hide toggled", {{kKeyServerParams, "-game cstrike -port 27016"}}, true, nullptr,
       std::nullopt, {{kKeyServerParams, "-game cstrike -port 27016"}, {kKeyHideWindow, "0"}}, {kKeyHideWindow},
       {kKeyServerParams}},
      {"switched off by hand, hide toggled", {{kKeyStartServer, "0"}}, true, nullptr, std::nullopt,
       {{kKeyStartServer, "0"}, {kKeyHideWindow, "0"}}, {kKeyHideWindow}, {kKeyStartServer}},
      {"both changed, the window's wins", {{kKeyServerParams, "-by hand"}}, false, "-in window", true,
       {{kKeyServerParams, "-in window"}}, {kKeyServerParams}, {}},
      {"both changed, the file's kept", {{kKeyServerParams, "-by hand"}, {kKeyStartServer, "0"}}, true, "-in window",
       false, {{kKeyServerParams, "-by hand"}, {kKeyStartServer, "0"}, {kKeyHideWindow, "0"}}, {kKeyHideWindow},
       {kKeyServerParams, kKeyStartServer}},
      {"both changed alike: nothing to ask", {{kKeyServerParams, "-same"}}, false, "-same", std::nullopt,
       {{kKeyServerParams, "-same"}}, {kKeyServerParams}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeProfile p;
    TIniFile ini{p, file};
    p.Set(file, kKeyServerParams, "-game cstrike");
    p.Set(file, kKeyStartServer, "1");
    sServerCFG record;
    LoadSettings(record, ini, "C:\\cs\\");
    for (const auto& [k, v] : c.byHand) p.Set(file, k, v);
    p.writes.clear();
    std::vector<std::string> asked;
    const auto kept = StoreSettings(
        record, ini,
        FormEntry(record.ServerPath, c.typedParams ? c.typedParams : record.ServerParams, record.AutoRetry,
                  std::to_string(record.RetryCount), record.StartServer, c.toggleHide != record.HideWindow),
        [&](const SettingKey& k, const std::string& inFile, const std::string& inWindow) {
          asked.push_back(std::string(k.key) + ":" + inFile + "|" + inWindow);
          return c.answer.value_or(true);
        });
    if (c.answer)
      EXPECT_EQ(asked, std::vector<std::string>{std::string(kKeyServerParams) + ":" + c.byHand[0].second + "|" +
                                                c.typedParams});
    else
      EXPECT_TRUE(asked.empty());
    for (const auto& [k, v] : c.want) EXPECT_EQ(p.Get(file, k), v) << k;
    EXPECT_EQ(p.writes, c.writes);
    std::vector<std::string> keptKeys;
    for (const SettingKey* k : kept) keptKeys.push_back(k->key);
    EXPECT_EQ(keptKeys, c.kept);
    // The record says what the file now says: the next Apply finds no edit.
    sServerCFG again;
    LoadSettings(again, ini, "C:\\cs\\");
    EXPECT_EQ(record.ServerParams, again.ServerParams);
    EXPECT_EQ(record.StartServer, again.StartServer);
    EXPECT_EQ(record.HideWindow, again.HideWindow);
  }
}

// The check's report: every key as understood, a secret never, each refusal
// with what counts instead; the exit code says whether anything was refused.
TEST(SettingsCheck, ReportsEveryKeyAndEveryRefusal) {
  FakeProfile p;
  zn::TIniFile ini{p, "C:\\cs\\ZNTP.INI"};
  zn::sServerCFG window, read;
  zn::LoadSettings(window, ini, "C:\\cs\\");
  zn::GuardianRead(read, ini, window);
  std::string text = zn::SettingsCheckText(ini.FileName(), false, read);
  EXPECT_EQ(zn::SettingsCheckExitCode(read), 0);
  EXPECT_NE(text.find("没有不被采用的值"), std::string::npos) << text;
  for (const zn::SettingKey& k : zn::kSettingKeys) EXPECT_NE(text.find(std::string(k.key) + "="), std::string::npos);

  p.Set(ini.FileName(), zn::kKeyStatusPort, "99999");
  p.Set(ini.FileName(), zn::kKeyLogKeepDays, "\xa3\xb3\xa3\xb0");  // ３０
  p.Set(ini.FileName(), zn::kKeyAlertSecret, "SECdeadbeef");
  p.Set(ini.FileName(), "服务器日誌", "1");
  zn::GuardianRead(read, ini, window);
  text = zn::SettingsCheckText(ini.FileName(), true, read);
  EXPECT_EQ(zn::SettingsCheckExitCode(read), 1);
  for (const std::string& line :
       {std::string(zn::kKeyLogKeepDays) + "=30\r\n", std::string(zn::kKeyStatusPort) + "=0\r\n",
        "不被采用：" + std::string(zn::kKeyStatusPort) + "=99999（不在 0 到 65535 之间），改用 0\r\n",
        std::string("未知的键：服务器日誌"), std::string("共 2 处不被采用。\r\n")})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("SECdeadbeef"), std::string::npos) << text;
}

// A refused write leaves what the window saw: the next Apply, with the same
// fields, tries the same write again rather than taking the file's old
// values for hand edits.
TEST(ApplyAfterHandEdit, ARefusedWriteIsTriedAgain) {
  const std::string file = "C:\\cs\\ZNTP.INI";
  FakeProfile p;
  TIniFile ini{p, file};
  p.Set(file, kKeyServerParams, "-game cstrike");
  sServerCFG record;
  LoadSettings(record, ini, "C:\\cs\\");
  sServerCFG seen = record;
  const sServerCFG entered = FormEntry(record.ServerPath, "-game valve", record.AutoRetry,
                                       std::to_string(record.RetryCount), record.StartServer, record.HideWindow);
  p.refuseFromWrite = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(StoreSettings(record, ini, entered, {}, &seen), EIniFileException) << attempt;
    EXPECT_EQ(record.ServerParams, "-game valve");
    EXPECT_EQ(seen.ServerParams, "-game cstrike");
  }
  p.refuseFromWrite = -1;
  EXPECT_TRUE(StoreSettings(record, ini, entered, {}, &seen).empty());
  EXPECT_EQ(p.Get(file, kKeyServerParams), "-game valve");
  EXPECT_EQ(seen.ServerParams, "-game valve");
}
