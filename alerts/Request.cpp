/*
 * Turns one alert into a finished POST: the text becomes UTF-8 and is cut, the robot's shape lays
 * out the body, and its signing adds to the body, address or headers. A body signature is made
 * while the body is built, a header signature only afterwards, since it covers the body's final
 * bytes. When signing fails, an empty request comes back rather than an unsigned one.
 */
#include "alerts/Request.h"

#include "alerts/Json.h"

namespace zn {
namespace {

std::string Field(const char* name, const std::string& utf8) {
  return std::string("\"") + name + "\":\"" + JsonEscape(utf8) + "\"";
}

}  // namespace

HttpRequest BuildRequest(const Robot& robot, const AlertSettings& settings, const AlertMessage& m, uint64_t unixMs,
                         ITextCodec& codec, ISigner& signer) {
  HttpRequest r;
  r.url = settings.Address;
  // Converted first, because the cut counts UTF-8 bytes and looks for UTF-8 character starts;
  // escaping may still lengthen the text afterwards.
  const std::string content = CutUtf8(codec.ToUtf8(m.text), kMaxContentBytes);
  const std::string secret = codec.ToUtf8(settings.Secret);
  const bool signing = !secret.empty() && robot.signing != Signing::Unsupported;
  const std::string seconds = std::to_string(unixMs / 1000);

  switch (robot.body) {
    case BodyShape::TextMsgtype:
      r.body = "{\"msgtype\":\"text\",\"text\":{" + Field("content", content) + "}}";
      break;
    case BodyShape::FeishuText:
      r.body = "{";
      // BodySeconds is applied only here, so a robot with that signing needs this body shape to be
      // signed at all.
      if (signing) {
        const std::string sign = signer.HmacSha256Base64(seconds + "\n" + secret, "");
        if (sign.empty()) return {};
        r.body += Field("timestamp", seconds) + "," + Field("sign", sign) + ",";
      }
      r.body += "\"msg_type\":\"text\",\"content\":{" + Field("text", content) + "}}";
      break;
    case BodyShape::Fields:
      r.body = "{" + Field("instance", codec.ToUtf8(m.place.service)) + "," +
               Field("host", codec.ToUtf8(m.place.host)) + "," + Field("folder", codec.ToUtf8(m.place.folder)) + "," +
               Field("event", RowOf(m.kind).code) + "," + Field("time", codec.ToUtf8(m.time)) + "," +
               Field("text", content) + ",\"merged\":" + std::to_string(m.merged) + "}";
      break;
  }

  if (!signing) return r;
  switch (robot.signing) {
    case Signing::QueryMillis: {
      const std::string millis = std::to_string(unixMs);
      const std::string sign = signer.HmacSha256Base64(secret, millis + "\n" + secret);
      if (sign.empty()) return {};
      // An address that already has a query, such as "?id=1", goes on with "&"; one without starts
      // it with "?".
      r.url += r.url.find('?') == std::string::npos ? '?' : '&';
      r.url += "timestamp=" + millis + "&sign=" + UrlEncode(sign);
      break;
    }
    case Signing::HeaderSeconds: {
      const std::string sign = signer.HmacSha256Base64(secret, seconds + "\n" + r.body);
      if (sign.empty()) return {};
      r.headers = {{"X-Signature-Timestamp", seconds}, {"X-Signature", sign}};
      break;
    }
    case Signing::BodySeconds:   // in the body, above
    case Signing::Unsupported:
      break;
  }
  return r;
}

}  // namespace zn
