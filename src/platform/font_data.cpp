// Liberation Sans Regular (metric-compatible with Arial), embedded at build time
// from the file cmake/font.cmake names.
#include "platform/text.h"

#ifndef MIRELO_FONT_FILE
#error "MIRELO_FONT_FILE is set by cmake/font.cmake"
#endif

asm(".section .rodata\n"
    ".balign 16\n"
    ".globl mirelo_font_ttf\n"
    "mirelo_font_ttf:\n"
    ".incbin \"" MIRELO_FONT_FILE "\"\n"
    ".globl mirelo_font_ttf_end\n"
    "mirelo_font_ttf_end:\n"
    ".previous\n");

extern "C" const unsigned char mirelo_font_ttf[];
extern "C" const unsigned char mirelo_font_ttf_end[];

namespace mirelo {

const unsigned char* font_ttf_data() { return mirelo_font_ttf; }
std::size_t font_ttf_size() { return std::size_t(mirelo_font_ttf_end - mirelo_font_ttf); }

} // namespace mirelo
