#pragma once
#include <cstdint>

namespace zn {

// The status codes a crashed process leaves as its exit code, with the
// platform's values (the Windows build checks them against its own), so the
// record can tell a crash from a server that chose to end.
inline constexpr uint32_t kStatusBreakpoint = 0x80000003;
inline constexpr uint32_t kStatusAccessViolation = 0xC0000005;
inline constexpr uint32_t kStatusNoMemory = 0xC0000017;
inline constexpr uint32_t kStatusIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kStatusIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kStatusPrivilegedInstruction = 0xC0000096;
inline constexpr uint32_t kStatusStackOverflow = 0xC00000FD;
inline constexpr uint32_t kStatusDllNotFound = 0xC0000135;
inline constexpr uint32_t kStatusControlCExit = 0xC000013A;
inline constexpr uint32_t kStatusDllInitFailed = 0xC0000142;
inline constexpr uint32_t kStatusHeapCorruption = 0xC0000374;
inline constexpr uint32_t kStatusStackBufferOverrun = 0xC0000409;
inline constexpr uint32_t kStatusInvalidCRuntimeParameter = 0xC0000417;

// What an operator reading the record is told of a code, in both languages:
// the entry's insertion strings are one text whatever language the viewer
// shows the rest in.
struct ExitCodeWords {
  uint32_t code;
  const char* english;
  const char* chinese;
};

inline constexpr ExitCodeWords kExitCodeWords[] = {
    {kStatusAccessViolation, "access violation", "访问冲突"},
    {kStatusStackOverflow, "stack overflow", "栈溢出"},
    {kStatusStackBufferOverrun, "buffer overrun", "缓冲区溢出"},
    {kStatusHeapCorruption, "heap corruption", "堆损坏"},
    {kStatusControlCExit, "ended by Ctrl+C", "被 Ctrl+C 结束"},
    {kStatusIllegalInstruction, "illegal instruction", "非法指令"},
    {kStatusPrivilegedInstruction, "privileged instruction", "特权指令"},
    {kStatusIntegerDivideByZero, "integer division by zero", "整数被零除"},
    {kStatusBreakpoint, "breakpoint", "断点"},
    {kStatusNoMemory, "out of memory", "内存不足"},
    {kStatusDllNotFound, "a DLL was not found", "找不到所需的DLL"},
    {kStatusDllInitFailed, "a DLL failed to initialise", "DLL初始化失败"},
    {kStatusInvalidCRuntimeParameter, "invalid parameter to the C runtime", "C运行库参数无效"},
};

// The words for code, or null for a code not in the table.
constexpr const ExitCodeWords* WordsForExitCode(uint32_t code) {
  for (const ExitCodeWords& w : kExitCodeWords)
    if (w.code == code) return &w;
  return nullptr;
}

}  // namespace zn
