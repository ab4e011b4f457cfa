#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "alerts/AlertText.h"
#include "alerts/Delivery.h"
#include "alerts/Throttle.h"

namespace zn {

// A mark the guardian keeps while it runs with alerts on: set when it
// starts, cleared when it ends after a stop. Found still set at a start, the
// previous run ended without a stop: its process was killed or crashed, or
// the computer lost power, and the service manager has started it again.
class IRunMarker {
 public:
  virtual ~IRunMarker() = default;
  virtual bool Left() = 0;
  virtual void Set() = 0;
  virtual void Clear() = 0;
};

struct AlerterPlatform {
  AlertDelivery::Platform delivery;
  IRunMarker& marker;
  std::function<std::string()> localTime;  // "2026-11-01 03:12:05"
  std::string host;                        // the computer's name
};

// The alerts of one guardian instance: each event is told here on the
// guardian's own threads and returns at once, but for the give-up, which is
// waited for at most kUrgentWaitMs. With the address empty nothing is
// built, sent or kept, and no thread is made.
class Alerter {
 public:
  static constexpr uint32_t kUrgentWaitMs = 6000;
  static constexpr uint32_t kEndingWaitMs = 2000;

  // settings: the alert keys as the guardian's latest read has them;
  // place: the service's name and the server folder (host is the platform's).
  Alerter(AlerterPlatform platform, std::function<AlertSettings()> settings, std::function<AlertPlace()> place);

  // The guardian's body has started. Told before its first read of the
  // settings, so the look at the mark waits for the first event or tick
  // that finds alerts on.
  void Started();
  void Told(AlertEvent event);
  // Once a tick: a held message whose minute is over goes out.
  void Tick();
  // The guardian ends after a stop: what is held goes out, waited for at
  // most kEndingWaitMs when nothing else is on its way, and the run's mark
  // is cleared.
  void Ending();

  AlertDelivery& Delivery() { return delivery_; }

 private:
  void Send(const AlertThrottle::Due& due, const AlertSettings& settings, bool wait);
  void Deliver(AlertEvent event, const AlertSettings& settings);
  // With alerts on: the look at the mark a start left pending, then the mark.
  void Mark(const AlertSettings& settings);

  AlerterPlatform p_;
  std::function<AlertSettings()> settings_;
  std::function<AlertPlace()> place_;
  std::mutex lock_;
  AlertThrottle throttle_;
  bool started_ = false;  // a start whose mark is still to be looked at
  bool marked_ = false;
  AlertDelivery delivery_;
};

// The restart record's entries for the alerts' failures.
class EventRecorder;
class RecordedAlertFailures final : public IAlertRecord {
 public:
  explicit RecordedAlertFailures(EventRecorder& record) : record_(record) {}
  void AddressFailing(const std::string& address, const std::string& reason) override;
  void Dropped(uint64_t count) override;

 private:
  EventRecorder& record_;
};

}  // namespace zn
