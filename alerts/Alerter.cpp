#include "alerts/Alerter.h"

#include "record/EventRecord.h"

namespace zn {

Alerter::Alerter(AlerterPlatform platform, std::function<AlertSettings()> settings, std::function<AlertPlace()> place)
    : p_(std::move(platform)),
      settings_(std::move(settings)),
      place_(std::move(place)),
      delivery_(p_.delivery) {}

void Alerter::Started() {
  std::lock_guard<std::mutex> hold(lock_);
  started_ = true;
}

void Alerter::Mark(const AlertSettings& s) {
  const bool left = started_ && p_.marker.Left();
  started_ = false;
  if (!marked_) p_.marker.Set();
  marked_ = true;
  if (left) {
    AlertEvent restarted;
    restarted.kind = AlertKind::GuardianRestarted;
    Deliver(restarted, s);
  }
}

void Alerter::Told(AlertEvent event) {
  const AlertSettings s = settings_();
  if (!s.On()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Mark(s);
  Deliver(std::move(event), s);
}

void Alerter::Deliver(AlertEvent event, const AlertSettings& s) {
  event.time = p_.localTime();
  if (std::optional<AlertThrottle::Due> due = throttle_.Event(event, p_.delivery.tickMs()))
    Send(*due, s, RowOf(event.kind).urgent);
}

void Alerter::Tick() {
  const AlertSettings s = settings_();
  if (!s.On()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Mark(s);
  if (std::optional<AlertThrottle::Due> due = throttle_.Tick(p_.delivery.tickMs())) Send(*due, s, false);
}

void Alerter::Ending() {
  const AlertSettings s = settings_();
  std::lock_guard<std::mutex> hold(lock_);
  if (s.On())
    if (std::optional<AlertThrottle::Due> due = throttle_.Flush(p_.delivery.tickMs())) {
      // Waited for only behind an idle worker: behind a robot that is slow
      // or failing it would not get out in time anyway, and the stop is not
      // held up for nothing.
      const bool waitable = !delivery_.Busy();
      Send(*due, s, false);
      if (waitable) delivery_.Settle(kEndingWaitMs);
    }
  if (marked_) p_.marker.Clear();
  marked_ = false;
}

void Alerter::Send(const AlertThrottle::Due& due, const AlertSettings& settings, bool wait) {
  AlertPlace place = place_();
  place.host = p_.host;
  if (!due.event.folder.empty()) place.folder = due.event.folder;
  Outgoing out{settings,
               {due.event.kind, AlertMessageText(settings.Keyword, place, due.event, due.others), place, due.event.time,
                due.others.Total()}};
  if (!wait) {
    delivery_.Post(std::move(out));
    return;
  }
  // Past whatever the worker is busy with, then what it still has, both
  // within the one bound: nothing will be left to send them once the
  // service is gone.
  const uint64_t start = p_.delivery.tickMs();
  delivery_.SendNow(std::move(out), kUrgentWaitMs);
  const uint64_t spent = p_.delivery.tickMs() - start;
  if (spent < kUrgentWaitMs) delivery_.Settle(static_cast<uint32_t>(kUrgentWaitMs - spent));
}

void RecordedAlertFailures::AddressFailing(const std::string& address, const std::string& reason) {
  record_.AlertFailing(address, reason);
}

void RecordedAlertFailures::Dropped(uint64_t count) { record_.AlertsDropped(count); }

}  // namespace zn
