#pragma once
// The service control manager in memory, holding any number of services, and
// the one-service world of the install and remove actions around it: the
// window the actions talk to and the restart record's setup.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "FakeProfile.h"
#include "framework/CommandLine.h"
#include "service/FailurePolicy.h"
#include "service/RecordSetup.h"
#include "service/ServiceActions.h"
#include "settings/IniFile.h"
#include "settings/ServerCFG.h"

using Log = std::vector<std::string>;

struct FakeService {
  zn::ServiceRecord record;
  bool running = false;
  bool marked = false;      // for deletion
  bool unreadable = false;  // its configuration cannot be queried
  int heldElsewhere = 0;    // handles to it that other programs hold
};

// The manager's rules that matter to the actions and the instances: key
// names compared without regard to case, a creation under a taken name
// refused, a stop taking effect at once, and a deleted service gone once it
// has stopped and no handle to it is open, here or elsewhere. Every call is
// logged in the order it came.
class FakeServiceManager : public zn::IServiceManager {
 public:
  // The family's tests read every call that changes something with the name
  // it concerns; the one-service world's read bare calls, closes included,
  // since there is only one name to concern.
  enum class CallLog { Named, Bare };
  explicit FakeServiceManager(CallLog form = CallLog::Named) : form_(form) {}

  // By upper-cased key name, as the manager compares them.
  std::map<std::string, FakeService> services;
  bool managerOpen = true;
  bool startRefused = false;  // with access denied, for good
  // What the next starts are refused with before one may succeed, in order.
  std::vector<uint32_t> startErrors;
  bool deleteRefused = false;
  std::optional<zn::ServiceRecord> created;  // the last record a creation was given
  Log log;

  // A registration as the install action makes it, for the program at path.
  void Register(const std::string& name, const std::string& program, bool running = true) {
    FakeService s;
    s.record = zn::GuardianServiceRecord(program);
    s.record.name = name;
    s.running = running;
    services[zn::AsciiUpper(name)] = s;
  }
  FakeService* Find(const std::string& name) {
    auto it = services.find(zn::AsciiUpper(name));
    return it == services.end() ? nullptr : &it->second;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (auto& [key, s] : services) out.push_back(s.record.name);
    return out;
  }
  int OpenHandles() const { return static_cast<int>(open_.size()); }

  std::vector<std::string> ServiceNames() override {
    if (!managerOpen) return {};
    return Names();
  }
  bool CommandLine(const std::string& name, std::string& text) override {
    FakeService* s = managerOpen ? Find(name) : nullptr;
    if (!s || s->unreadable) return false;
    text = s->record.commandLine;
    return true;
  }
  zn::ServiceRef Open(const std::string& name, uint32_t access) override {
    Note("open", name);
    EXPECT_EQ(access, 0xF01FFu);
    if (!managerOpen) return Refused(kInvalidHandle);
    return Find(name) ? Handle(name) : Refused(kNoSuchService);
  }
  zn::ServiceRef Create(const zn::ServiceRecord& record) override {
    Note("create", record.name);
    if (!managerOpen) return Refused(kInvalidHandle);
    if (Find(record.name)) return Refused(kServiceExists);
    created = record;
    services[zn::AsciiUpper(record.name)].record = record;
    return Handle(record.name);
  }
  bool Start(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    Note("start", NameOf(ref));
    if (!s) return Refused(kInvalidHandle);
    if (s->running) return Refused(kAlreadyRunning);
    if (s->marked) return Refused(kMarkedForDeletion);
    if (startRefused) return Refused(kStartTimedOut);
    if (!startErrors.empty()) {
      const uint32_t code = startErrors.front();
      startErrors.erase(startErrors.begin());
      return Refused(code);
    }
    return s->running = true;
  }
  bool Stop(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    Note("stop", NameOf(ref));
    if (!s) return Refused(kInvalidHandle);
    if (!s->running) return Refused(kNotActive);
    s->running = false;
    return true;
  }
  // Polls of the state before a stopped service says it has stopped (not
  // logged: the waits between them are).
  int stopPolls = 0;
  bool Stopped(zn::ServiceRef) override { return stopPolls-- <= 0; }
  bool Delete(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    Note("delete", NameOf(ref));
    if (!s) return Refused(kInvalidHandle);
    if (s->marked) return Refused(kMarkedForDeletion);
    if (deleteRefused) return Refused(kAccessDenied);
    return s->marked = true;
  }
  void Close(zn::ServiceRef ref) override {
    if (!ref) return;
    auto it = open_.find(Id(ref));
    ASSERT_NE(it, open_.end()) << "closed twice or never opened";
    std::string key = it->second;
    if (form_ == CallLog::Bare) log.push_back("close");
    open_.erase(it);
    Reap(key);
  }
  uint32_t LastError() override { return lastError; }

  // The platform's codes for the refusals above.
  static constexpr uint32_t kAccessDenied = 5, kInvalidHandle = 6, kAlreadyRunning = 1056, kStartTimedOut = 1053,
                            kNotActive = 1062, kNoSuchService = 1060, kMarkedForDeletion = 1072,
                            kServiceExists = 1073;
  uint32_t lastError = 0;

 private:
  static uintptr_t Id(zn::ServiceRef ref) { return reinterpret_cast<uintptr_t>(ref); }
  // A refusal as the platform gives it: nothing, and its code kept.
  struct Refusal {
    operator bool() const { return false; }
    operator zn::ServiceRef() const { return nullptr; }
  };
  Refusal Refused(uint32_t code) {
    lastError = code;
    return {};
  }
  void Note(const char* call, const std::string& name) {
    log.push_back(form_ == CallLog::Named ? call + (" " + name) : call);
  }
  zn::ServiceRef Handle(const std::string& name) {
    open_[++next_] = zn::AsciiUpper(name);
    return reinterpret_cast<zn::ServiceRef>(next_);
  }
  std::string NameOf(zn::ServiceRef ref) const {
    auto it = open_.find(Id(ref));
    return it == open_.end() ? "(none)" : services.at(it->second).record.name;
  }
  FakeService* Of(zn::ServiceRef ref) {
    auto it = open_.find(Id(ref));
    return it == open_.end() ? nullptr : Find(it->second);
  }
  // The one deletion rule.
  void Reap(const std::string& key) {
    FakeService* s = Find(key);
    if (!s || !s->marked || s->running || s->heldElsewhere > 0) return;
    for (auto& [id, name] : open_)
      if (name == key) return;
    services.erase(key);
  }

  CallLog form_;
  std::map<uintptr_t, std::string> open_;  // handle -> upper-cased key name
  uintptr_t next_ = 0;
};

inline const std::string kFakeServerFolder = "C:\\srv\\";
inline const std::string kFakeProgram = "C:\\服务器 目录\\Zenthrop.exe";

// One field of the copy's own first instance, read and set as a plain
// member. Reading a service that is not there gives the field's zero; setting
// a field other than to zero registers the service first, so a test can say
// "registered and running" in either order.
template <class T>
class OwnServiceField {
 public:
  OwnServiceField(FakeServiceManager& scm, T FakeService::*field) : scm_(scm), field_(field) {}
  OwnServiceField(const OwnServiceField&) = delete;
  operator T() const {
    const FakeService* s = scm_.Find(kName);
    return s ? s->*field_ : T{};
  }
  OwnServiceField& operator=(T value) {
    FakeService* s = scm_.Find(kName);
    if (!s && value != T{}) {
      scm_.Register(kName, kFakeProgram, false);
      s = scm_.Find(kName);
    }
    if (s) s->*field_ = value;
    return *this;
  }
  OwnServiceField& operator=(const OwnServiceField& other) { return *this = static_cast<T>(other); }

 private:
  static constexpr char kName[] = "ZNTP";
  FakeServiceManager& scm_;
  T FakeService::*field_;
};

// Whether the copy's own first instance is registered, as a plain member.
class OwnServiceRegistered {
 public:
  explicit OwnServiceRegistered(FakeServiceManager& scm) : scm_(scm) {}
  OwnServiceRegistered(const OwnServiceRegistered&) = delete;
  operator bool() const { return scm_.Find("ZNTP") != nullptr; }
  OwnServiceRegistered& operator=(bool value) {
    if (!value)
      scm_.services.erase("ZNTP");
    else if (!*this)
      scm_.Register("ZNTP", kFakeProgram, false);
    return *this;
  }
  template <class T>
  OwnServiceRegistered& operator=(const OwnServiceField<T>& field) {
    return *this = static_cast<bool>(static_cast<T>(field));
  }

 private:
  FakeServiceManager& scm_;
};

// The actions' own world: a manager in which only the copy's own first
// instance is ever looked at, and the window around the actions.
class FakeServices final : public FakeServiceManager, public zn::IRegistrationHost, public zn::IRecordSetup {
 public:
  FakeServices() : FakeServiceManager(CallLog::Bare) {}

  // manager, the own instance's state
  OwnServiceRegistered registered{*this};
  OwnServiceField<bool> running{*this, &FakeService::running};
  OwnServiceField<int> heldElsewhere{*this, &FakeService::heldElsewhere};
  // window
  bool serverPresent = true;
  bool applyRefused = false;
  // record setup
  bool setupFails = false;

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
  std::string ErrorWords(uint32_t code) override { return "words of " + std::to_string(code); }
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
};
