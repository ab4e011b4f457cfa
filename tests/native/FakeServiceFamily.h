#pragma once
// A service control manager holding any number of services (the family of
// instances and others beside it), with the manager's rules that matter to
// the instances: key names compared without regard to case, a creation under
// a taken name refused, a deleted service gone once it has stopped and its
// last handle is closed. Every call that changes something is logged with
// the name it concerns. (FakeServices.h is the one-service world of the
// actions' own tests.)
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/CommandLine.h"
#include "service/ServiceActions.h"

struct FakeService {
  zn::ServiceRecord record;
  bool running = false;
  bool marked = false;      // for deletion
  bool unreadable = false;  // its configuration cannot be queried
};

class FakeServiceFamily : public zn::IServiceManager {
 public:
  using Log = std::vector<std::string>;

  // By upper-cased key name, as the manager compares them.
  std::map<std::string, FakeService> services;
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

  std::vector<std::string> ServiceNames() override { return Names(); }
  bool CommandLine(const std::string& name, std::string& text) override {
    FakeService* s = Find(name);
    if (!s || s->unreadable) return false;
    text = s->record.commandLine;
    return true;
  }
  zn::ServiceRef Open(const std::string& name, uint32_t) override {
    log.push_back("open " + name);
    return Find(name) ? Handle(name) : nullptr;
  }
  zn::ServiceRef Create(const zn::ServiceRecord& record) override {
    log.push_back("create " + record.name);
    if (Find(record.name)) return nullptr;
    services[zn::AsciiUpper(record.name)].record = record;
    return Handle(record.name);
  }
  bool Start(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    log.push_back("start " + NameOf(ref));
    if (!s || s->running || s->marked) return false;
    return s->running = true;
  }
  bool Stop(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    log.push_back("stop " + NameOf(ref));
    if (!s || !s->running) return false;
    s->running = false;
    return true;
  }
  bool Delete(zn::ServiceRef ref) override {
    FakeService* s = Of(ref);
    log.push_back("delete " + NameOf(ref));
    if (!s || s->marked) return false;
    return s->marked = true;
  }
  void Close(zn::ServiceRef ref) override {
    if (!ref) return;
    auto it = open_.find(Id(ref));
    ASSERT_NE(it, open_.end()) << "closed twice or never opened";
    std::string name = it->second;
    open_.erase(it);
    Reap(name);
  }

 private:
  static uintptr_t Id(zn::ServiceRef ref) { return reinterpret_cast<uintptr_t>(ref); }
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
  void Reap(const std::string& key) {
    FakeService* s = Find(key);
    if (!s || !s->marked || s->running) return;
    for (auto& [id, name] : open_)
      if (name == key) return;
    services.erase(key);
  }

  std::map<uintptr_t, std::string> open_;  // handle -> upper-cased key name
  uintptr_t next_ = 0;
};
