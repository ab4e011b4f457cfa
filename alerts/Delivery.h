#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "alerts/Request.h"

namespace zn {

// What came back of one POST.
struct HttpReply {
  bool answered = false;   // a status came back
  // The request went out whole before the failure: the robot may have it
  // (a reply later than the timeout), so it is never sent again.
  bool sent = false;
  uint32_t error = 0;      // the platform's error when none did
  std::string errorText;   // its text, in the program's code page
  uint32_t status = 0;
  std::string body;        // UTF-8, as much as was read
};

// The platform's HTTP(S) client: one POST of a JSON body, with timeouts of
// its own, callable from several threads at once.
class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  virtual HttpReply Post(const HttpRequest& request) = 0;
};

// The restart record's entries for the alerts' own failures; texts in the
// program's code page, the address as AddressForRecord gives it.
class IAlertRecord {
 public:
  virtual ~IAlertRecord() = default;
  virtual void AddressFailing(const std::string& address, const std::string& reason) = 0;
  virtual void Dropped(uint64_t count) = 0;
};

// What one reply means.
struct Verdict {
  bool delivered = false;
  bool again = false;  // worth another attempt
  std::string reason;  // why not delivered
};
// Delivered on a 2xx status whose reply, for a robot, holds error code 0.
// Only what surely did not arrive is worth another attempt: no connection
// (none made, or refused), a 5xx and 429 (too many requests). A request that
// went out and got no answer in time may have arrived, and a slow robot
// would get it twice; a robot's error code or another status would get the
// same answer again.
Verdict Judge(const Robot& robot, const HttpReply& reply, ITextCodec& codec);

// One message with the settings it goes out with.
struct Outgoing {
  AlertSettings settings;
  AlertMessage message;
};

// The delivery: a worker thread of its own, made with the first message, and
// a small queue in front of it. Nothing here ever waits on the network but
// that thread and an urgent message's own one.
class AlertDelivery {
 public:
  static constexpr size_t kQueueLength = 8;
  static constexpr int kAttempts = 3;
  static constexpr uint32_t kPauseMs = 2000;
  static constexpr uint64_t kRecordEveryMs = 3600000;

  struct Platform {
    IHttpClient& http;
    ISigner& signer;
    ITextCodec& codec;
    IAlertRecord& record;
    std::function<uint64_t()> tickMs;   // milliseconds, never going back
    std::function<uint64_t()> unixMs;   // the wall clock, for signatures
    std::function<void(uint32_t)> pause;
  };

  explicit AlertDelivery(Platform platform);
  // Waits for the threads, so only a delivery whose client answers in time
  // may be destroyed; the program's lives as long as its process.
  ~AlertDelivery();
  AlertDelivery(const AlertDelivery&) = delete;
  AlertDelivery& operator=(const AlertDelivery&) = delete;

  // Queues the message and returns; past kQueueLength the oldest waiting
  // one is dropped and counted.
  void Post(Outgoing message);
  // Sends on a thread of its own, past whatever the worker is busy with,
  // and waits for it at most waitMs. True when it was delivered in time.
  bool SendNow(Outgoing message, uint32_t waitMs);
  // Waits at most waitMs until nothing is queued or being sent.
  bool Settle(uint32_t waitMs);

  // One message, up to kAttempts attempts with kPauseMs between; a failure
  // is recorded, for each address at most once every kRecordEveryMs.
  bool Deliver(const Outgoing& message);

  uint64_t Dropped() const;
  bool WorkerStarted() const;
  // Something is queued or being sent.
  bool Busy() const;

 private:
  void Run();
  void RecordFailure(const std::string& address, const std::string& reason);
  void RecordDrops();

  Platform p_;
  mutable std::mutex lock_;
  std::condition_variable wake_;     // the worker: a message, or the end
  std::condition_variable settled_;  // waiters: the queue ran empty, or an urgent one is done
  std::deque<Outgoing> queue_;
  bool busy_ = false;
  bool ending_ = false;
  int urgent_ = 0;  // urgent threads still running
  uint64_t dropped_ = 0;
  uint64_t dropsUnrecorded_ = 0;
  bool dropsRecorded_ = false;
  uint64_t dropsRecordedAt_ = 0;
  std::map<std::string, uint64_t> failureRecordedAt_;
  std::thread worker_;
};

}  // namespace zn
