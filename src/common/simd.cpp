// What the processor reports, asked through the compiler's built-in check (no system call).
#include "common/simd.h"

namespace mirelo {

SimdLevel simd_level_supported()
{
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();   // the check may run before the library's own constructors
    if (__builtin_cpu_supports("avx2"))
        return SimdLevel::avx2;
    if (__builtin_cpu_supports("ssse3"))
        return SimdLevel::ssse3;
    return SimdLevel::sse2;
#else
    return SimdLevel::portable;
#endif
}

} // namespace mirelo
