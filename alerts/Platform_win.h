#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "alerts/Alerter.h"
#include "alerts/Delivery.h"
#include "alerts/Request.h"

namespace zn {

// The alerts over the platform: WinHTTP, the crypto provider, crypt32's
// Base64, the code page conversions and the registry.

// HMAC-SHA256 through bcrypt, Base64 through CryptBinaryToStringA.
class WinSigner final : public ISigner {
 public:
  std::string HmacSha256Base64(const std::string& key, const std::string& message) override;
};

// Between the program's code page (CP_ACP) and UTF-8.
class WinTextCodec final : public ITextCodec {
 public:
  std::string ToUtf8(const std::string& ansi) override;
  std::string FromUtf8(const std::string& utf8) override;
};

// One WinHTTP session per POST, so any thread may post; HTTPS is checked
// against the system's certificate store, as WinHTTP does by default.
class WinHttpClient final : public IHttpClient {
 public:
  // Milliseconds; each bounds one step, so a robot that never answers costs
  // at most their sum per attempt.
  struct Timeouts {
    int resolve = 3000;
    int connect = 3000;
    int send = 5000;
    int receive = 5000;
  };
  WinHttpClient() = default;
  explicit WinHttpClient(Timeouts timeouts) : timeouts_(timeouts) {}
  HttpReply Post(const HttpRequest& request) override;

 private:
  Timeouts timeouts_;
};

// The mark in the service's own registry key (its Parameters subkey), so it
// goes with the service when it is removed.
class RegistryRunMarker final : public IRunMarker {
 public:
  explicit RegistryRunMarker(std::string serviceName) : serviceName_(std::move(serviceName)) {}
  bool Left() override;
  void Set() override;
  void Clear() override;

 private:
  std::string KeyPath() const;
  std::string serviceName_;
};

std::string ComputerName();
// "2026-11-01 03:12:05", the system's local time.
std::string LocalTimeText();
// Milliseconds since 1970-01-01 UTC.
uint64_t UnixMillis();

}  // namespace zn
