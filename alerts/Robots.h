#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "settings/SettingsKeys.h"

namespace zn {

// The receivers an alert can go to. A group robot takes one HTTPS POST of a
// JSON text message to its webhook address; the plain webhook takes the
// alert's fields as JSON and is anything the operator runs.
enum class RobotKind { WeCom, DingTalk, Feishu, Plain };

// How a signing secret enters the request.
enum class Signing {
  QueryMillis,   // "&timestamp=T&sign=S" on the address, T in ms, S = URL-encoded Base64 of
                 // HMAC-SHA256(key = secret, message = T "\n" secret)
  BodySeconds,   // "timestamp" and "sign" in the body, T in s, S = Base64 of
                 // HMAC-SHA256(key = T "\n" secret, message = empty)
  HeaderSeconds, // headers X-Signature-Timestamp: T and X-Signature: Base64 of
                 // HMAC-SHA256(key = secret, message = T "\n" body)
  Unsupported,   // the robot has no signing; a secret is not sent at all
};

// The shape of the body.
enum class BodyShape {
  TextMsgtype,  // {"msgtype":"text","text":{"content":"..."}}
  FeishuText,   // {"msg_type":"text","content":{"text":"..."}}
  Fields,       // {"instance":...,"host":...,"folder":...,"event":...,"time":...,"text":...}
};

struct Robot {
  RobotKind kind;
  const char* typeName;  // the value of 告警类型 that names it (GBK)
  const char* hosts[2];  // the hosts its webhook addresses have; null where none
  Signing signing;
  BodyShape body;
  // The reply's field that holds the robot's error code (0 = taken), then
  // the field of its text; null for a receiver whose reply is only its
  // HTTP status.
  const char* codeField;
  const char* codeFieldOld;  // an older reply's name for the same
  const char* messageField;
  const char* messageFieldOld;
};

// One row per receiver.
inline constexpr Robot kRobots[] = {
    {RobotKind::WeCom, "企业微信", {"qyapi.weixin.qq.com", nullptr}, Signing::Unsupported, BodyShape::TextMsgtype,
     "errcode", nullptr, "errmsg", nullptr},
    {RobotKind::DingTalk, "钉钉", {"oapi.dingtalk.com", nullptr}, Signing::QueryMillis, BodyShape::TextMsgtype,
     "errcode", nullptr, "errmsg", nullptr},
    {RobotKind::Feishu, "飞书", {"open.feishu.cn", "open.larksuite.com"}, Signing::BodySeconds,
     BodyShape::FeishuText, "code", "StatusCode", "msg", "StatusMessage"},
    {RobotKind::Plain, "通用", {nullptr, nullptr}, Signing::HeaderSeconds, BodyShape::Fields, nullptr, nullptr,
     nullptr, nullptr},
};

const Robot& RobotOf(RobotKind kind);

// The robot the settings name: 告警类型 when it is one of the table's
// names, else the one whose host the address has, else the plain webhook.
const Robot& ChooseRobot(const AlertSettings& settings);

// The host of an address, lower-cased ("https://Open.Feishu.cn:443/x" gives
// "open.feishu.cn"); empty when it has none.
std::string AddressHost(std::string_view address);

// The address as the restart record may name it: scheme, host and port
// only, since the path and query of a robot's address hold its token
// ("https://qyapi.weixin.qq.com/…").
std::string AddressForRecord(std::string_view address);

}  // namespace zn
