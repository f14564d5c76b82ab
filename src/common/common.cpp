// The fatal stop shared by the whole core.
#include "common/common.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace mirelo {

void fatal(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::fputs("mirelo: fatal: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

} // namespace mirelo
