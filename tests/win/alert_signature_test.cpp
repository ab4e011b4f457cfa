// The signatures through the platform's own crypto (bcrypt's HMAC-SHA256,
// crypt32's Base64) against vectors openssl computed (data/hmac-vectors.txt;
// the test alerts.hmac_vectors_are_openssls computes them again), and the
// requests a signing robot gets made with them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "alerts/Json.h"
#include "alerts/Platform_win.h"
#include "alerts/Request.h"
#include "support/WinTest.h"

using namespace zn;

namespace {

// Turns hex digits into raw bytes, two at a time, so "4a6b" gives 0x4A 0x6B and a lone last digit
// is dropped. A "-" stands for the empty string, because the blank-separated fields read in
// Vectors cannot themselves be empty.
std::string FromHex(const std::string& hex) {
  if (hex == "-") return {};
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

struct Vector {
  std::string name, key, message, mac;
};

// Each line holds name, key, message and MAC, split at blanks. Key and message are in hex so that
// they may contain blanks, line ends or zero bytes; the MAC is kept as the text the signer must
// return.
std::vector<Vector> Vectors() {
  std::istringstream in(wt::ReadFile(ZN_HMAC_VECTORS));
  std::vector<Vector> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Vector v;
    std::string key, message;
    fields >> v.name >> key >> message >> v.mac;
    v.key = FromHex(key);
    v.message = FromHex(message);
    out.push_back(v);
  }
  return out;
}

TEST(AlertSignature, BcryptAndCrypt32GiveOpensslsMacs) {
  const std::vector<Vector> vectors = Vectors();
  // Without this floor, a file that is empty or could not be read would let the loop below pass
  // without comparing anything.
  ASSERT_GE(vectors.size(), 5u) << ZN_HMAC_VECTORS;
  WinSigner signer;
  for (const Vector& v : vectors) EXPECT_EQ(signer.HmacSha256Base64(v.key, v.message), v.mac) << v.name;
}

TEST(AlertSignature, SigningRobotsGetTheVectorsSignatures) {
  std::map<std::string, Vector> by;
  for (const Vector& v : Vectors()) by[v.name] = v;
  WinSigner signer;
  WinTextCodec codec;
  AlertMessage m;
  m.text = "x";

  AlertSettings ding;
  ding.Address = "https://oapi.dingtalk.com/robot/send?access_token=T";
  ding.Secret = "SECtestsecret0123456789abcdef";
  // This robot takes the time in full milliseconds and the signature in the URL. Base64 may
  // contain "+", "/" and "=", hence the escaping.
  EXPECT_EQ(BuildRequest(ChooseRobot(ding), ding, m, 1'700'000'000'123, codec, signer).url,
            ding.Address + "&timestamp=1700000000123&sign=" + UrlEncode(by["dingtalk"].mac));

  AlertSettings feishu;
  feishu.Address = "https://open.feishu.cn/open-apis/bot/v2/hook/T";
  feishu.Secret = "SECfeishusecret";
  // Here the time is in whole seconds and cut, not rounded: 1'700'000'000'999 must give
  // 1700000000. Time and signature go into the body, so the signature stands unescaped.
  EXPECT_NE(BuildRequest(ChooseRobot(feishu), feishu, m, 1'700'000'000'999, codec, signer)
                .body.find("\"timestamp\":\"1700000000\",\"sign\":\"" + by["feishu"].mac + "\""),
            std::string::npos);
}

TEST(AlertSignature, TheCodecTurnsTheCodePageIntoUtf8AndBack) {
  WinTextCodec codec;
  const std::string gbk = "服务器意外结束";
  const std::string utf8 = reinterpret_cast<const char*>(u8"服务器意外结束");
  EXPECT_EQ(codec.ToUtf8(gbk), utf8);
  EXPECT_EQ(codec.FromUtf8(utf8), gbk);
}

}  // namespace
