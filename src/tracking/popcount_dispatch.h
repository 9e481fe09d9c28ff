// The descriptor scans have a copy compiled for x86's popcnt instruction, chosen at run time.
// Elsewhere (WebAssembly) population count is always an instruction: one copy, no check.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define FOLIO_POPCNT_TARGET __attribute__((target("popcnt")))
namespace folio::tracking {
inline bool CpuHasPopcount() {
    return __builtin_cpu_supports("popcnt");
}
} // namespace folio::tracking
#else
#define FOLIO_POPCNT_TARGET
namespace folio::tracking {
inline bool CpuHasPopcount() {
    return true;
}
} // namespace folio::tracking
#endif
