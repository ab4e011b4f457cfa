#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "alerts/AlertText.h"
#include "alerts/Robots.h"

namespace zn {

// The platform's text conversions between the program's code page and UTF-8.
class ITextCodec {
 public:
  virtual ~ITextCodec() = default;
  virtual std::string ToUtf8(const std::string& ansi) = 0;
  virtual std::string FromUtf8(const std::string& utf8) = 0;
};

// The platform's HMAC-SHA256, its result in Base64; empty when it fails.
class ISigner {
 public:
  virtual ~ISigner() = default;
  virtual std::string HmacSha256Base64(const std::string& key, const std::string& message) = 0;
};

struct HttpRequest {
  std::string url;   // as the settings give it (program code page), with any signing query
  std::string body;  // UTF-8 JSON
  std::vector<std::pair<std::string, std::string>> headers;  // besides the content type
  bool operator==(const HttpRequest&) const = default;
};

// The robots' limit on a text message's content, kept for all of them.
inline constexpr size_t kMaxContentBytes = 2048;

// One alert, ready to go out: its text and the fields the plain webhook
// sends, in the program's code page.
struct AlertMessage {
  AlertKind kind = AlertKind::Ended;
  std::string text;  // AlertMessageText
  AlertPlace place;
  std::string time;
  uint32_t merged = 0;  // the other events it stands for
};

// The request for one message. unixMs is the time of sending, which a
// signature is made with; a secret the robot has no signing for is left
// out. Empty url when a signature could not be made.
HttpRequest BuildRequest(const Robot& robot, const AlertSettings& settings, const AlertMessage& message,
                         uint64_t unixMs, ITextCodec& codec, ISigner& signer);

}  // namespace zn
