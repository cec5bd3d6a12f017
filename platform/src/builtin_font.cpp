// The built-in font: a free TrueType file from a Debian font package, embedded at build time.
#include "font_internal.h"

#ifndef BUILTIN_FONT_PATH
#error "BUILTIN_FONT_PATH must name the TrueType file to embed"
#endif

__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl platform_builtin_font_begin\n"
        ".globl platform_builtin_font_end\n"
        ".hidden platform_builtin_font_begin\n"
        ".hidden platform_builtin_font_end\n"
        "platform_builtin_font_begin:\n"
        ".incbin \"" BUILTIN_FONT_PATH "\"\n"
        "platform_builtin_font_end:\n"
        ".popsection\n");

extern "C" const uint8_t platform_builtin_font_begin[];
extern "C" const uint8_t platform_builtin_font_end[];

void gfx::BuiltinFontData(const uint8_t*& data, size_t& size) {
    data = platform_builtin_font_begin;
    size = size_t(platform_builtin_font_end - platform_builtin_font_begin);
}
