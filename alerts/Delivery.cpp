/*
 * Sends alert messages to a webhook robot and judges the replies. Post queues a message for one
 * worker thread, while SendNow gives its message a thread of its own and waits for a bounded time;
 * both go through Deliver, which builds, posts and retries. lock_ guards the queue, flags and
 * counters and is released during network work, since the recording steps take it again.
 */
#include "alerts/Delivery.h"

#include <memory>

#include "alerts/Json.h"
#include "record/EventRecord.h"

namespace zn {
namespace {

constexpr size_t kReasonBytes = 200;

bool Success(uint32_t status) { return status >= 200 && status < 300; }

}  // namespace

Verdict Judge(const Robot& robot, const HttpReply& reply, ITextCodec& codec) {
  Verdict v;
  if (!reply.answered) {
    // A request that went out may have arrived although no answer came, so only an unsent one is
    // tried again; otherwise the message could show up twice.
    v.again = !reply.sent;
    v.reason = "网络错误 " + ErrorText(reply.error, reply.errorText);
    return v;
  }
  if (!Success(reply.status)) {
    // Server errors and 429 may pass, so a 503 is tried again; a 404 is taken as final.
    v.again = reply.status >= 500 || reply.status == 429;
    v.reason = "HTTP 状态 " + std::to_string(reply.status);
    return v;
  }
  if (!robot.codeField) {
    v.delivered = true;
    return v;
  }
  std::optional<int64_t> code = JsonNumberField(reply.body, robot.codeField);
  const char* messageField = robot.messageField;
  if (!code && robot.codeFieldOld) {
    code = JsonNumberField(reply.body, robot.codeFieldOld);
    messageField = robot.messageFieldOld;
  }
  if (!code) {
    // A 2xx that is not the robot's answer (a proxy's page, say) did not
    // reach the robot as far as anyone can tell.
    v.reason = "回复中没有错误代码";
    return v;
  }
  if (*code == 0) {
    v.delivered = true;
    return v;
  }
  v.reason = "机器人错误代码 " + std::to_string(*code);
  if (std::optional<std::string> text = JsonStringField(reply.body, messageField); text && !text->empty())
    v.reason += "（" + codec.FromUtf8(CutUtf8(*text, kReasonBytes)) + "）";
  return v;
}

AlertDelivery::AlertDelivery(Platform platform) : p_(std::move(platform)) {}

AlertDelivery::~AlertDelivery() {
  std::unique_lock<std::mutex> hold(lock_);
  ending_ = true;
  wake_.notify_all();
  // The detached senders use this object, so they must finish before it goes; the lock is then
  // dropped because the worker needs it to end.
  settled_.wait(hold, [&] { return urgent_ == 0; });
  hold.unlock();
  if (worker_.joinable()) worker_.join();
}

void AlertDelivery::Post(Outgoing message) {
  std::lock_guard<std::mutex> hold(lock_);
  // A full queue gives up its oldest message for the new one. The total of drops stays, while the
  // unrecorded count is cleared once taken for the record.
  if (queue_.size() >= kQueueLength) {
    queue_.pop_front();
    ++dropped_;
    ++dropsUnrecorded_;
  }
  queue_.push_back(std::move(message));
  // Made with the first message: a guardian without alerts has no thread.
  if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

bool AlertDelivery::SendNow(Outgoing message, uint32_t waitMs) {
  struct Result {
    bool done = false;
    bool delivered = false;
  };
  // Shared, as the sender may outlive a wait that ran out; a false result then means not delivered
  // yet.
  auto result = std::make_shared<Result>();
  std::unique_lock<std::mutex> hold(lock_);
  ++urgent_;
  std::thread([this, result, m = std::move(message)] {
    const bool delivered = Deliver(m);
    std::lock_guard<std::mutex> done(lock_);
    result->done = true;
    result->delivered = delivered;
    --urgent_;
    settled_.notify_all();
  }).detach();
  settled_.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return result->done; });
  return result->delivered;
}

bool AlertDelivery::Settle(uint32_t waitMs) {
  std::unique_lock<std::mutex> hold(lock_);
  // Looks at the worker and its queue alone; a SendNow still running does not count.
  return settled_.wait_for(hold, std::chrono::milliseconds(waitMs), [&] { return queue_.empty() && !busy_; });
}

uint64_t AlertDelivery::Dropped() const {
  std::lock_guard<std::mutex> hold(lock_);
  return dropped_;
}

bool AlertDelivery::Busy() const {
  std::lock_guard<std::mutex> hold(lock_);
  return busy_ || !queue_.empty();
}

bool AlertDelivery::WorkerStarted() const {
  std::lock_guard<std::mutex> hold(lock_);
  return worker_.joinable();
}

void AlertDelivery::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    wake_.wait(hold, [&] { return ending_ || !queue_.empty(); });
    if (queue_.empty()) return;  // ending, nothing left
    Outgoing next = std::move(queue_.front());
    queue_.pop_front();
    // Set before the lock goes, or Settle and Busy would take an emptied queue for finished work.
    busy_ = true;
    hold.unlock();
    Deliver(next);
    RecordDrops();
    hold.lock();
    busy_ = false;
    if (queue_.empty()) settled_.notify_all();
    // On ending, the message in hand is the last; what is still queued is not sent.
    if (ending_) return;
  }
}

bool AlertDelivery::Deliver(const Outgoing& m) {
  const Robot& robot = ChooseRobot(m.settings);
  std::string reason;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) p_.pause(kPauseMs);
    // Made again for every attempt: a signature's time must be the time
    // it is sent at.
    const HttpRequest request = BuildRequest(robot, m.settings, m.message, p_.unixMs(), p_.codec, p_.signer);
    if (request.url.empty()) {
      reason = "无法生成签名";
      break;
    }
    const Verdict v = Judge(robot, p_.http.Post(request), p_.codec);
    if (v.delivered) return true;
    reason = v.reason;
    if (!v.again) break;
  }
  RecordFailure(AddressForRecord(m.settings.Address), reason);
  return false;
}

void AlertDelivery::RecordFailure(const std::string& address, const std::string& reason) {
  const uint64_t now = p_.tickMs();
  {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = failureRecordedAt_.find(address);
    // An address is recorded at most once in kRecordEveryMs, even if the reason has changed since.
    if (it != failureRecordedAt_.end() && now - it->second < kRecordEveryMs) return;
    failureRecordedAt_[address] = now;
  }
  p_.record.AddressFailing(address, reason);
}

void AlertDelivery::RecordDrops() {
  const uint64_t now = p_.tickMs();
  uint64_t count = 0;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The first drops are recorded at once; later ones add up until the interval is over and a
    // delivery has ended, then go out as one count.
    if (dropsUnrecorded_ == 0 || (dropsRecorded_ && now - dropsRecordedAt_ < kRecordEveryMs)) return;
    count = dropsUnrecorded_;
    dropsUnrecorded_ = 0;
    dropsRecorded_ = true;
    dropsRecordedAt_ = now;
  }
  p_.record.Dropped(count);
}

}  // namespace zn
