#pragma once
#include <string>

#include "framework/Handle_win.h"
#include "settings/SettingsReread.h"

namespace zn {

// The signs of a change to one file: a change notice on its folder (names,
// sizes and write times of the files directly in it) and the file's own
// size and write time.
class WinFileChanges final : public IFileChanges {
 public:
  explicit WinFileChanges(std::string file);
  bool Noticed() override;
  FileStamp Stamp() override;
  uint32_t OpenError() override;

 private:
  std::string file_;
  ChangeNotification notice_;
};

}  // namespace zn
