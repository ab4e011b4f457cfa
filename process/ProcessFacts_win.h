#pragma once
#include <windows.h>

#include <map>
#include <vector>

#include "process/ProcessApi.h"

namespace zn {

// What a process found running from the server's program file shows of
// itself: the facts the take-over's choice goes by (guardian/TakeOver.h).

// The ids of every thread on the system, by the process they belong to; empty
// when the platform gives no list.
std::map<DWORD, std::vector<DWORD>> ThreadsByProcess();

// Fills p's age, processor cycles, threads and command line, each left at
// "cannot tell" where the platform does not say. process is p's own handle,
// open for the watch; threads are p's, from ThreadsByProcess.
void ReadProcessFacts(HANDLE process, const std::vector<DWORD>& threads, TRunningProcess& p);

}  // namespace zn
