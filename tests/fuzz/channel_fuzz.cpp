// Fuzz target: the local channel's framing, both ways. A request message as
// a client may send it, dispatched as the guardian does; an answer message
// as a squatter or a broken guardian may send it, read as the viewer and
// /Status do; and the console's text both ways: a line to be typed checked,
// a screen of rows as the channel sends it.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBytes.h"
#include "console/ConsoleProtocol.h"
#include "framework/PipeChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string message(reinterpret_cast<const char*>(data), size);

  const zn::ChannelRequest request = zn::DecodeRequest(message);
  FUZZ_CHECK(request.verb.find('\n') == std::string::npos, "a verb with a newline");
  FUZZ_CHECK(zn::DecodeRequest(zn::EncodeRequest(request.verb, request.payload)).payload == request.payload,
             "a request does not come back as it went");

  zn::ChannelVerbs verbs;
  verbs.Register("status", [](std::string_view payload) { return zn::ChannelAnswer::Ok(std::string(payload)); });
  verbs.Register("type", [](std::string_view line) {
    return zn::CheckConsoleLine(line) == zn::LineFault::None ? zn::ChannelAnswer::Ok()
                                                             : zn::ChannelAnswer::Error("not-ascii");
  });
  const zn::ChannelAnswer dispatched = zn::DecodeAnswer(verbs.Dispatch(message));
  FUZZ_CHECK(dispatched.reason.find('\n') == std::string::npos, "a reason with a newline");

  const zn::ChannelAnswer answer = zn::DecodeAnswer(message);
  FUZZ_CHECK(answer.reason.find('\n') == std::string::npos, "a reason with a newline");
  FUZZ_CHECK(!answer.ok || answer.reason.empty(), "an ok answer with a reason");
  // A carriage return in a reason goes out as a blank, keeping it one line.
  zn::ChannelAnswer sent = answer;
  for (char& c : sent.reason)
    if (c == '\r') c = ' ';
  FUZZ_CHECK(zn::DecodeAnswer(zn::EncodeAnswer(answer)) == sent, "an answer does not come back as it went");

  // The same bytes as a screen's rows, 80 columns each (the last one short),
  // and as a line to type.
  std::vector<std::string> rows;
  for (size_t at = 0; at < message.size(); at += zn::kConsoleColumns) rows.push_back(message.substr(at, zn::kConsoleColumns));
  const std::string screen = zn::ScreenText(rows);
  for (unsigned char c : screen) FUZZ_CHECK(c == '\n' || (c >= 0x20 && c != 0x7F), "control byte %02x on screen", c);
  const zn::LineFault fault = zn::CheckConsoleLine(message);
  if (fault == zn::LineFault::None) {
    FUZZ_CHECK(message.size() <= zn::kConsoleMaxLine, "a long line passed");
    for (unsigned char c : message) FUZZ_CHECK(c >= 0x20 && c <= 0x7E, "byte %02x passed", c);
  }
  return 0;
}
