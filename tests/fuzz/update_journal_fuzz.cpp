// Fuzz target: the reader of the update's journal, a file in the server
// folder that a crash may tear and another account may have written. Beside
// not crashing: a journal it reads names only files below the server folder,
// and writes back to the text it was read from, once more the same journal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzBytes.h"

#include "upkeep/UpdateJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  zn::UpdateJournal resumed;
  const zn::JournalResume what = zn::ResumeOf(text, resumed);
  const std::optional<zn::UpdateJournal> j = zn::ReadJournal(text);
  if (!j) {
    if (what != zn::JournalResume::Unreadable) Fault("a journal that does not read taken up", text);
    if (!resumed.files.empty()) Fault("files of a journal that does not read", text);
    return 0;
  }
  if (j->files.size() > zn::kJournalMaxFiles) Fault("more files than the limit", text);
  // Read again here without the reader's rule: no part that climbs, no
  // drive or stream, no lead byte that could eat a separator.
  for (const std::string& f : j->files) {
    if (f.empty() || f[0] == '\\' || f.find(':') != std::string::npos) Fault("a name outside the server folder", text);
    size_t start = 0;
    for (size_t end; start <= f.size(); start = end + 1) {
      end = f.find('\\', start);
      if (end == std::string::npos) end = f.size();
      const std::string part = f.substr(start, end - start);
      if (part.empty() || part == "." || part == "..") Fault("a part that climbs out", text);
      for (size_t i = 0; i < part.size(); ++i)
        if (static_cast<unsigned char>(part[i]) >= 0x81 && static_cast<unsigned char>(part[i]) <= 0xFE &&
            ++i >= part.size())
          Fault("a lead byte before a separator", text);
    }
  }
  const std::optional<zn::UpdateJournal> again = zn::ReadJournal(zn::JournalText(*j));
  if (!again || !(*again == *j)) Fault("a journal that does not read back as written", text);
  return 0;
}
