#pragma once
#include <string>

#include "framework/PipeChannel.h"
#include "record/EventLog_win.h"
#include "status/Figures.h"
#include "status/FiguresSink.h"
#include "status/MetricsFront_win.h"

namespace zn {

// The status of one guardian in service mode, built once by the wiring: the
// figures, the sink and watch that keep them, the endpoint that serves them
// when the settings name a port, and the local channel's verb for /Status.
class GuardianStatus {
 public:
  explicit GuardianStatus(const std::string& instanceName);

  // Added to the guardian as a sink and as a watch.
  FiguresSink& Sink() { return sink_; }
  // Registers the channel's "status" verb.
  void Serve(ChannelVerbs& verbs);

 private:
  WinEventSink record_;
  Figures figures_;
  MetricsFront front_;
  FiguresSink sink_;
};

}  // namespace zn
