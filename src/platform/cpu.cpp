// The processor-identification check both real backends answer with.
#include "platform/cpu.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace mirelo {

bool cpu_reports_mmx()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    return (edx >> 23) & 1;   // feature flags of function 1, bit 23: MMX
#else
    return true;              // the packed byte arithmetic is portable C++ here
#endif
}

} // namespace mirelo
