/*
 * Supplies the fixed restart policy that RecordSetupServiceManager attaches to a service right
 * after creating it.
 */
#include "service/FailurePolicy.h"

namespace zn {

FailurePolicy GuardianFailurePolicy() {
  FailurePolicy p;
  p.resetSeconds = 24 * 60 * 60;
  p.actions = {{FailureAction::Restart, 5000},
               {FailureAction::Restart, 5000},
               {FailureAction::Restart, 5000},
               {FailureAction::None, 0}};
  return p;
}

}  // namespace zn
