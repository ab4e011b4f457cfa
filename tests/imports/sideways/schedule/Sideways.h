#pragma once
// Two capabilities of one level: the schedule may not use the hang check.
#include "hang/Sideways.h"
