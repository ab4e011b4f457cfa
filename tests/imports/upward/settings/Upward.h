#pragma once
// A settings header that reaches up into the window: the import check must
// refuse this tree.
#include "window/Main.h"
