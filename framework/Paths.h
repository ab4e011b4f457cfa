#pragma once
#include <functional>
#include <string>

namespace zn {

// The platform's two questions about paths, as the rules above ask them; the
// Win32 layer answers them in framework/Paths_win.h, the tests with fakes.

// Whether a path names an existing file.
using FileExistsFn = std::function<bool(const std::string& path)>;
// Whether two paths name the same file, as the platform compares paths.
using SamePathFn = std::function<bool(const std::string&, const std::string&)>;

}  // namespace zn
