/*
 * Holds the channel's rules apart from the pipe itself: its name and access list, which connection
 * gives way, and how messages are laid out. A request made by EncodeRequest goes to Dispatch,
 * which decodes it, finds the handler by verb and encodes the result for DecodeAnswer. Dispatch
 * reads the handler map without a lock, so registration must be over before connections are
 * served.
 */
#include "framework/PipeChannel.h"

namespace zn {

std::string ChannelPipeName(std::string_view serviceName) {
  return "\\\\.\\pipe\\Zenthrop." + std::string(serviceName);
}

std::string ChannelAccessSddl() {
  std::string sddl = "D:P";
  for (const ChannelTrustee& t : kChannelTrustees) sddl += std::string("(A;;GA;;;") + t.sid + ")";
  return sddl;
}

size_t SlotToFree(const std::vector<ChannelSlot>& connections, size_t slots) {
  size_t live = 0, oldest = std::string::npos;
  for (size_t i = 0; i < connections.size(); ++i) {
    if (connections[i].ending) continue;
    ++live;
    // Strictly earlier, so the first of equals stays. With 2 slots and last requests at 500, 200
    // and 100, the last one ending, two are live and index 1 is returned.
    if (oldest == std::string::npos || connections[i].lastRequestMs < connections[oldest].lastRequestMs) oldest = i;
  }
  return live >= slots ? oldest : std::string::npos;
}

std::string EncodeRequest(std::string_view verb, std::string_view payload) {
  std::string m(verb);
  m += '\n';
  m += payload;
  return m;
}

ChannelRequest DecodeRequest(std::string_view message) {
  // Only the first newline splits, so a payload may hold more of them.
  size_t nl = message.find('\n');
  if (nl == std::string_view::npos) return {std::string(message), {}};
  return {std::string(message.substr(0, nl)), std::string(message.substr(nl + 1))};
}

std::string EncodeAnswer(const ChannelAnswer& answer) {
  std::string m = answer.ok ? "ok" : "error " + answer.reason;
  // A reason is one line: a newline in it would move the payload's start.
  for (char& c : m)
    if (c == '\n' || c == '\r') c = ' ';
  // Added after the loop above, which would otherwise turn this newline into a space.
  m += '\n';
  m += answer.payload;
  return m;
}

ChannelAnswer DecodeAnswer(std::string_view message) {
  size_t nl = message.find('\n');
  if (nl == std::string_view::npos) return ChannelAnswer::Error("malformed");
  std::string_view status = message.substr(0, nl);
  std::string payload(message.substr(nl + 1));
  if (status == "ok") return ChannelAnswer::Ok(std::move(payload));
  constexpr std::string_view kError = "error ";
  // "error " with no reason after it falls through to malformed.
  if (status.substr(0, kError.size()) == kError && status.size() > kError.size())
    return ChannelAnswer::Error(std::string(status.substr(kError.size())), std::move(payload));
  return ChannelAnswer::Error("malformed");
}

void ChannelVerbs::Register(std::string verb, Handler handler) { handlers_[std::move(verb)] = std::move(handler); }

std::string ChannelVerbs::Dispatch(std::string_view message) const {
  ChannelRequest r = DecodeRequest(message);
  auto it = handlers_.find(r.verb);
  // The verb is echoed only when it is short plain text, so an answer's
  // status line stays one ASCII line whatever a client sent.
  if (it == handlers_.end()) {
    // The bounds leave out spaces, control characters and bytes from 0x7F up.
    bool plain = r.verb.size() <= 32;
    for (char c : r.verb) plain = plain && c > 0x20 && c < 0x7F;
    return EncodeAnswer(ChannelAnswer::Error(plain ? "unknown-verb " + r.verb : "unknown-verb"));
  }
  ChannelAnswer a = it->second(r.payload);
  return EncodeAnswer(a);
}

}  // namespace zn
