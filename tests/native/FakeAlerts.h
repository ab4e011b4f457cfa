#pragma once
// The alerts' platform in memory: the code page conversions (glibc's iconv,
// GBK as the program's code page), a signer that shows what it was given, an
// HTTP client that answers from a script, the record and the run mark.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "alerts/Alerter.h"
#include "alerts/Delivery.h"
#include "alerts/Request.h"
#include "Utf8.h"

// A UTF-8 literal (u8"...") as the bytes the requests carry.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct GbkCodec final : zn::ITextCodec {
  std::string ToUtf8(const std::string& ansi) override { return Iconv(ansi, "UTF-8", "GBK"); }
  std::string FromUtf8(const std::string& utf8) override { return Iconv(utf8, "GBK", "UTF-8"); }
};

// "H(key|message)" in place of a signature, so a test sees what was signed
// with what; `result` instead when set.
struct ShowingSigner final : zn::ISigner {
  std::string result;
  std::string HmacSha256Base64(const std::string& key, const std::string& message) override {
    return result.empty() ? "H(" + key + "|" + message + ")" : result;
  }
};

// Answers each POST with the next scripted reply (the last one repeats);
// with `hold` set, every POST waits until it is released.
struct ScriptedHttp final : zn::IHttpClient {
  std::vector<zn::HttpReply> replies{Ok()};
  std::mutex lock;
  std::condition_variable changed;
  std::vector<zn::HttpRequest> requests;
  bool hold = false;

  static zn::HttpReply Ok(const std::string& body = "{\"errcode\":0,\"errmsg\":\"ok\"}") {
    zn::HttpReply r;
    r.answered = true;
    r.status = 200;
    r.body = body;
    return r;
  }
  static zn::HttpReply Refused() {
    zn::HttpReply r;
    r.error = 12029;
    r.errorText = "cannot connect";
    return r;
  }

  // Sent whole, and no reply within the timeout.
  static zn::HttpReply TimedOut() {
    zn::HttpReply r;
    r.sent = true;
    r.error = 12002;
    r.errorText = "操作超时";
    return r;
  }

  zn::HttpReply Post(const zn::HttpRequest& request) override {
    std::unique_lock<std::mutex> g(lock);
    requests.push_back(request);
    changed.notify_all();
    changed.wait(g, [&] { return !hold; });
    const size_t i = requests.size() - 1;
    return replies[i < replies.size() ? i : replies.size() - 1];
  }
  void Release() {
    std::lock_guard<std::mutex> g(lock);
    hold = false;
    changed.notify_all();
  }
  size_t Count() {
    std::lock_guard<std::mutex> g(lock);
    return requests.size();
  }
  bool WaitForCount(size_t n) {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(10), [&] { return requests.size() >= n; });
  }
};

struct FakeAlertRecord final : zn::IAlertRecord {
  std::mutex lock;
  std::vector<std::pair<std::string, std::string>> failures;  // address, reason
  std::vector<uint64_t> drops;
  void AddressFailing(const std::string& address, const std::string& reason) override {
    std::lock_guard<std::mutex> g(lock);
    failures.emplace_back(address, reason);
  }
  void Dropped(uint64_t count) override {
    std::lock_guard<std::mutex> g(lock);
    drops.push_back(count);
  }
};

struct FakeRunMarker final : zn::IRunMarker {
  bool set = false;
  int touched = 0;  // calls of any kind
  bool Left() override { return ++touched, set; }
  void Set() override { ++touched, set = true; }
  void Clear() override { ++touched, set = false; }
};

// Everything a delivery and an alerter need, with a clock the test moves and
// pauses that only count.
struct AlertRig {
  GbkCodec codec;
  ShowingSigner signer;
  ScriptedHttp http;
  FakeAlertRecord record;
  FakeRunMarker marker;
  // Moved by the test while the delivery's thread reads them.
  std::atomic<uint64_t> now{5'000'000};  // tick clock, ms
  std::atomic<uint64_t> unixMs{1'700'000'000'123};
  std::vector<uint32_t> pauses;

  zn::AlertDelivery::Platform Delivery() {
    return {http, signer, codec, record, [this] { return now.load(); }, [this] { return unixMs.load(); },
            [this](uint32_t ms) { pauses.push_back(ms); }};
  }
  zn::AlerterPlatform Alerter() { return {Delivery(), marker, [] { return std::string("2026-11-01 03:12:05"); }, "HOST"}; }
};
