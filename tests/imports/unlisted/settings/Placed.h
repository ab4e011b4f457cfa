#pragma once
// A settings header using a folder that has no place among the layers: the
// import check must refuse this tree, whichever way the include runs.
#include "rules/Unplaced.h"
