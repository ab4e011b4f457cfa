#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "record/EventRecord.h"
#include "service/FailurePolicy.h"
#include "service/ServiceActions.h"

namespace zn {

// What the install and remove actions add for the restart record: the
// event source that lets Event Viewer read the guardian's entries, and the
// failure actions that restart a guardian whose process died.
class IRecordSetup {
 public:
  virtual ~IRecordSetup() = default;
  // The source is named after the service it belongs to.
  virtual bool InstallSource(const std::string& source, const std::string& messageFile) = 0;
  virtual bool RemoveSource(const std::string& source) = 0;
  virtual bool SetFailureActions(ServiceRef service, const FailurePolicy& policy) = 0;
};

// A service manager that does the record's setup alongside the actions'
// own steps and changes none of them: a service this manager creates gets
// the guardian's failure actions and the event source, before it is started;
// a service it deletes takes the source with it. An install that finds the
// service already there (its creation fails) leaves the source and the
// failure actions as the earlier install set them. Results of the setup are
// not reported: a silent run stays silent and an operator's messages stay
// what the actions say.
class RecordSetupServiceManager final : public IServiceManager {
 public:
  RecordSetupServiceManager(IServiceManager& inner, IRecordSetup& setup, std::string programPath)
      : inner_(inner), setup_(setup), programPath_(std::move(programPath)) {}

  std::vector<std::string> ServiceNames() override { return inner_.ServiceNames(); }
  bool CommandLine(const std::string& name, std::string& text) override { return inner_.CommandLine(name, text); }
  ServiceRef Open(const std::string& name, uint32_t access) override;
  ServiceRef Create(const ServiceRecord& record) override;
  bool Start(ServiceRef service) override { return inner_.Start(service); }
  bool Stop(ServiceRef service) override { return inner_.Stop(service); }
  bool Stopped(ServiceRef service) override { return inner_.Stopped(service); }
  bool Delete(ServiceRef service) override;
  void Close(ServiceRef service) override;
  uint32_t LastError() override { return inner_.LastError(); }

 private:
  IServiceManager& inner_;
  IRecordSetup& setup_;
  std::string programPath_;
  std::map<ServiceRef, std::string> names_;  // of the open services, for their sources
};

}  // namespace zn
