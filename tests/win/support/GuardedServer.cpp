#include "support/GuardedServer.h"

#include "query/Query.h"
#include "query/UdpQuery_win.h"

namespace wt {

bool Answers(uint16_t port, DWORD timeoutMs) {
  zn::UdpQueryChannel channel;
  const ULONGLONG start = GetTickCount64();
  std::string reply;
  while (GetTickCount64() - start < timeoutMs) {
    // A send the platform refuses (a server that is only now taking its port
    // on a loaded machine) is no answer yet: asked again on a fresh socket.
    if (!channel.Send(zn::kLoopbackAddress, port, zn::BuildInfoRequest())) {
      channel.Close();
      Sleep(200);
      continue;
    }
    for (int i = 0; i < 10; ++i) {
      Sleep(20);
      while (channel.Receive(zn::kLoopbackAddress, port, reply))
        if (zn::ParseQueryReply(reply).kind != zn::ReplyKind::Ignored) return true;
    }
  }
  return false;
}

}  // namespace wt
