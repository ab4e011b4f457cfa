#include "app/UpdateRequest_win.h"

#include <windows.h>

#include "framework/Application.h"
#include "framework/ConsoleOut_win.h"
#include "framework/Handle_win.h"
#include "framework/PipeChannel_win.h"
#include "service/GuardianChannel_win.h"
#include "framework/Paths_win.h"
#include "service/Instances.h"
#include "service/ServiceManager_win.h"

namespace zn {
namespace {

constexpr DWORD kAskMs = 3000;

// The message and the exit code for what the guardian answered, or why it
// could not be asked.
int Asked(const std::string& program, std::string& message) {
  // Read rights only: an ordinary user may look, and is then told the
  // channel refused him.
  ServiceHandle scm(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE));
  FamilyMember own;
  if (scm) {
    WinServiceManager directory(scm.get());
    own = OwnInstance(Family(directory), program, SamePathOnDisk);
  }
  message = kMsgUpdateNoGuardian;
  if (!own) return 2;
  PipeChannelClient client;
  const ChannelFault connected = ConnectToGuardian(client, own.name, kAskMs);
  if (connected == ChannelFault::AccessDenied) message = kMsgUpdateNeedsAdmin;
  if (connected == ChannelFault::Impostor) message = kMsgUpdateImpostor;
  if (connected != ChannelFault::None) return 2;
  ChannelAnswer answer;
  if (client.Ask(kUpdateVerb, "", answer, kAskMs) != ChannelFault::None) return 2;
  if (answer.ok) {
    message = kMsgUpdateAsked;
    return 0;
  }
  // An older guardian knows no such verb: as good as none to ask.
  if (answer.reason != kUpdatesOff) return 2;
  message = kMsgUpdatesOff;
  return 1;
}

}  // namespace

int RunUpdateRequest(StatusOutput output, const std::string& program) {
  std::string message;
  const int code = Asked(program, message);
  if (!WriteToConsole(message + "\r\n", CP_ACP, code != 0 ? ConsoleStream::Error : ConsoleStream::Output) && output == StatusOutput::ConsoleOrBox) ShowMessage(message);
  return code;
}

}  // namespace zn
