#pragma once
#include <string>

namespace zn {

// Apply's question for a key changed both in the window and by hand in the
// file since the window read it (GBK): the key, both values, and what Yes
// and No do. A value too long for a box is shown by its start.
std::string ChangedBothQuestion(const std::string& key, const std::string& inFile, const std::string& inWindow);

}  // namespace zn
