#include "alerts/Alerts_win.h"

#include "alerts/AlertSink.h"
#include "alerts/Platform_win.h"
#include "record/EventLog_win.h"

namespace zn {

namespace {

uint64_t TickMs() { return static_cast<uint64_t>(GetTickCount64()); }
void Pause(uint32_t ms) { Sleep(ms); }

}  // namespace

IOutcomeSink& GuardianAlerts(const std::string& service, std::function<const sServerCFG&()> settings) {
  static WinSigner signer;
  static WinTextCodec codec;
  static WinHttpClient http;
  static RecordedAlertFailures record(GuardianEvents(service));
  static RegistryRunMarker marker(service);
  static AlerterPlatform platform{AlertDelivery::Platform{http, signer, codec, record, TickMs, UnixMillis, Pause},
                                  marker, LocalTimeText, ComputerName()};
  // Never destroyed: the delivery's threads may still be waiting on a robot
  // when the process ends, and must not find their alerter gone.
  static Alerter& alerter =
      *new Alerter(platform, [settings] { return settings().Alert; },
                   [service, settings] { return AlertPlace{"", service, settings().ServerPath}; });
  static AlertSink sink(
      alerter, [](uint32_t code) { return SystemErrorText(code); }, [settings] { return settings().ServerPath; });
  return sink;
}

}  // namespace zn
