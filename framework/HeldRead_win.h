#pragma once
// A plain file of a held folder opened for reading only: relative to the
// folder's handle, never through a link, checked plain as HeldFolder's own
// OpenFile checks, but without the delete access that asks: a running
// program's image (the server's own files, set aside while it runs) can be
// read, and not opened for deletion.
#include <string>

#include "framework/HeldFolder_win.h"

namespace zn {

HeldFile OpenForReading(const HeldFolder& folder, const std::wstring& name);

// The held folder itself opened again (relative to its own handle, no name),
// with the right to read its owner and list, which the held handle lacks:
// the same object whatever its path has become since.
KernelHandle SecurityOf(const HeldFolder& folder);

}  // namespace zn
