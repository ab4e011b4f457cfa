#pragma once
#include <algorithm>
#include <cstdint>

namespace zn {

// Whether a failed creation of the server may go by itself. A program or
// folder that is not there, a file that is no program, a refusal of access:
// the install is broken and stays so. Anything else (a sharing violation
// while a scanner reads a freshly written file, the system's own internal
// error or its commit limit under load) has been seen to pass within seconds.
inline constexpr uint32_t kLastingLaunchErrors[] = {
    2,    // ERROR_FILE_NOT_FOUND
    3,    // ERROR_PATH_NOT_FOUND
    5,    // ERROR_ACCESS_DENIED
    11,   // ERROR_BAD_FORMAT
    123,  // ERROR_INVALID_NAME
    161,  // ERROR_BAD_PATHNAME
    188, 189, 190, 191, 192,  // ERROR_INVALID_STARTING_CODESEG ... ERROR_EXE_MARKED_INVALID
    193,  // ERROR_BAD_EXE_FORMAT
    194, 195, 196, 197, 198, 199, 200, 201, 202,  // the old loaders' bad images
    216,   // ERROR_EXE_MACHINE_TYPE_MISMATCH
    267,   // ERROR_DIRECTORY: the server folder is no folder
    577,   // ERROR_INVALID_IMAGE_HASH
    740,   // ERROR_ELEVATION_REQUIRED
    1392,  // ERROR_FILE_CORRUPT
};

inline bool LaunchFailureMayPass(uint32_t error) {
  return std::find(std::begin(kLastingLaunchErrors), std::end(kLastingLaunchErrors), error) ==
         std::end(kLastingLaunchErrors);
}

// The system's own state, not the install's: its internal error, its memory,
// its resources. Seen under load at the very first creation of a service
// run, so a first launch failing so is tried again too; a first launch
// failing otherwise keeps the rule that an install which cannot start its
// server is given up at once.
inline constexpr uint32_t kSystemLaunchErrors[] = {
    8,     // ERROR_NOT_ENOUGH_MEMORY
    14,    // ERROR_OUTOFMEMORY
    1359,  // ERROR_INTERNAL_ERROR
    1450,  // ERROR_NO_SYSTEM_RESOURCES
    1455,  // ERROR_COMMITMENT_LIMIT
};

inline bool LaunchFailureOfTheSystem(uint32_t error) {
  return std::find(std::begin(kSystemLaunchErrors), std::end(kSystemLaunchErrors), error) !=
         std::end(kSystemLaunchErrors);
}

// A relaunch failing so is tried again at the following ticks, once a second,
// for up to a minute, before the guardian gives up; a first launch only for
// the system's failures.
inline constexpr int32_t kPassingLaunchTries = 60;

}  // namespace zn
