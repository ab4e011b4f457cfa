#pragma once
// The service control manager, the window around the install and remove
// actions, and the restart record's setup, in memory: one fake for all three
// interfaces, logging every call into one list in the order it came.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FakeProfile.h"
#include "service/RecordSetup.h"
#include "service/ServiceActions.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"

using Log = std::vector<std::string>;

inline const std::string kFakeServerFolder = "C:\\srv\\";
inline const std::string kFakeProgram = "C:\\服务器 目录\\Zenthrop.exe";

// A service manager with one possible service, the copy's own first
// instance, and the window around the actions. Stops take effect at once; a deleted service disappears once it
// has stopped and no handle to it is open, here or elsewhere.
class FakeServices final : public zn::IServiceManager, public zn::IRegistrationHost, public zn::IRecordSetup {
 public:
  // manager
  bool managerOpen = true;
  bool registered = false;
  bool running = false;
  bool markedForDeletion = false;
  bool startRefused = false;
  bool deleteRefused = false;
  int heldElsewhere = 0;
  std::optional<zn::ServiceRecord> created;
  std::map<uintptr_t, bool> handles;  // id -> still open
  // window
  bool serverPresent = true;
  bool applyRefused = false;
  // record setup
  bool setupFails = false;
  Log log;

  std::vector<std::string> ServiceNames() override {
    if (!managerOpen || !registered) return {};
    return {"ZNTP"};
  }
  bool CommandLine(const std::string& name, std::string& text) override {
    if (!managerOpen || !registered || name != "ZNTP") return false;
    text = zn::GuardianServiceRecord(kFakeProgram).commandLine;
    return true;
  }
  zn::ServiceRef Open(const std::string& name, uint32_t access) override {
    log.push_back("open");
    EXPECT_EQ(access, 0xF01FFu);
    if (!managerOpen || !registered || name != "ZNTP") return nullptr;
    return NewHandle();
  }
  zn::ServiceRef Create(const zn::ServiceRecord& record) override {
    log.push_back("create");
    if (!managerOpen || registered) return nullptr;
    created = record;
    registered = true;
    return NewHandle();
  }
  bool Start(zn::ServiceRef s) override {
    log.push_back("start");
    if (!Valid(s) || running || startRefused || markedForDeletion) return false;
    return running = true;
  }
  bool Stop(zn::ServiceRef s) override {
    log.push_back("stop");
    if (!Valid(s) || !running) return false;
    running = false;
    return true;
  }
  bool Delete(zn::ServiceRef s) override {
    log.push_back("delete");
    if (!Valid(s) || markedForDeletion || deleteRefused) return false;
    return markedForDeletion = true;
  }
  void Close(zn::ServiceRef s) override {
    if (!s) return;
    EXPECT_TRUE(Valid(s)) << "closed twice or never opened";
    log.push_back("close");
    handles[Id(s)] = false;
    Reap();
  }

  void Apply() override {
    log.push_back("apply");
    if (applyRefused) throw zn::EIniFileException(kFakeServerFolder + "ZNTP.INI");
  }
  std::string ServerFolderText() override { return kFakeServerFolder; }
  std::string ServerParamsText() override { return zn::kDefaultServerParams; }
  std::string ProgramPath() override { return kFakeProgram; }
  bool FileExists(const std::string& path) override {
    log.push_back("exists " + path);
    return serverPresent;
  }
  bool SamePath(const std::string& a, const std::string& b) override { return a == b; }
  zn::LeadByteRule LeadBytes() override {
    return [](unsigned char b) { return b >= 0x81 && b <= 0xFE; };  // GBK
  }
  zn::IProfile& Profile() override { return profile; }
  void Record(const std::string& source, const zn::EventEntry& entry) override {
    log.push_back("record " + source);
    recorded.push_back(entry);
  }
  std::vector<zn::EventEntry> recorded;
  FakeProfile profile;
  void ShowMessage(const std::string& text) override { log.push_back("msg " + text); }
  void WaitAndPump(uint32_t ms) override { log.push_back("wait " + std::to_string(ms)); }
  void SetServiceButtons(bool installed) override {
    log.push_back(installed ? "buttons installed" : "buttons not installed");
  }

  bool InstallSource(const std::string& source, const std::string& file) override {
    log.push_back("source " + source + " " + file);
    return !setupFails;
  }
  bool RemoveSource(const std::string& source) override {
    log.push_back("source " + source + " removed");
    return !setupFails;
  }
  bool SetFailureActions(zn::ServiceRef s, const zn::FailurePolicy& p) override {
    EXPECT_NE(s, nullptr);
    EXPECT_EQ(p.actions, zn::GuardianFailurePolicy().actions);
    EXPECT_EQ(p.resetSeconds, zn::GuardianFailurePolicy().resetSeconds);
    log.push_back("failure actions");
    return !setupFails;
  }

  int OpenHandles() const {
    int n = 0;
    for (auto& [id, open] : handles) n += open;
    return n;
  }

 private:
  static uintptr_t Id(zn::ServiceRef s) { return reinterpret_cast<uintptr_t>(s); }
  zn::ServiceRef NewHandle() {
    uintptr_t id = handles.size() + 1;
    handles[id] = true;
    return reinterpret_cast<zn::ServiceRef>(id);
  }
  bool Valid(zn::ServiceRef s) const {
    auto it = handles.find(Id(s));
    return s && it != handles.end() && it->second;
  }
  void Reap() {
    if (markedForDeletion && !running && OpenHandles() == 0 && heldElsewhere == 0) {
      registered = false;
      markedForDeletion = false;
    }
  }
};
