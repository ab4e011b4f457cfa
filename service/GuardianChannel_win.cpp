#include "service/GuardianChannel_win.h"

#include "framework/Handle_win.h"

namespace zn {

DWORD ServiceProcessId(const std::string& serviceName) {
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  ServiceHandle service(scm ? OpenServiceA(scm.get(), serviceName.c_str(), SERVICE_QUERY_STATUS) : nullptr);
  SERVICE_STATUS_PROCESS status{};
  DWORD needed = 0;
  if (!service || !QueryServiceStatusEx(service.get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                        sizeof status, &needed))
    return 0;
  return status.dwCurrentState == SERVICE_STOPPED ? 0 : status.dwProcessId;
}

ChannelFault ConnectToGuardian(PipeChannelClient& client, const std::string& serviceName, DWORD timeoutMs,
                               DWORD* servedBy) {
  const ChannelFault f = client.Connect(ChannelPipeName(serviceName), timeoutMs);
  if (f != ChannelFault::None) return f;
  // Asked once the pipe is open: a guardian that has just been started again
  // has its new process id by then.
  const DWORD server = client.ServerProcessId();
  if (servedBy) *servedBy = server;
  if (server != 0 && server == ServiceProcessId(serviceName)) return ChannelFault::None;
  client.Close();
  return ChannelFault::Impostor;
}

}  // namespace zn
