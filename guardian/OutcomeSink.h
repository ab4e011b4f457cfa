#pragma once
#include "guardian/Outcome.h"

namespace zn {

// Whoever is told what happened: the restart record, and any further
// listener (status figures, alerts), added in the program's wiring. The
// guardian tells every sink every outcome, in the order they were added.
class IOutcomeSink {
 public:
  virtual ~IOutcomeSink() = default;
  // Called on the guardian's own threads (the service thread while the body
  // launches, the main thread on a tick), one call at a time. MUST NOT
  // BLOCK: no network, no pipe, no wait on another thread. A sink with slow
  // work queues it (bounded) for a thread of its own and returns.
  virtual void Told(const Outcome& outcome) = 0;
  // Once a tick, after the watches and whatever the tick did: time-based
  // work such as the record's summaries whose minute is over.
  virtual void Tick() {}
  // The guardian's body ends: what is held back goes out now (bounded).
  virtual void Ending() {}
  // The bound of Ending, so the stop can say so beforehand.
  virtual uint32_t EndingMayTakeMs() const { return 0; }
};

}  // namespace zn
