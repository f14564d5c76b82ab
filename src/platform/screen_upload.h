// The screen put into the window's 32-bit texture in the byte order the renderer
// stores. Handed another order (or 3-byte pixels) a renderer converts each upload
// itself, through a generic per-pixel loop that cost the player more than the copy,
// so the player converts the shown rectangle straight into the locked texture.
#pragma once

#include <cstdint>

namespace mirelo {

// The packed paths as common/simd.h names them, asked of the processor here: the
// platform library links without the core (the window's own tests), and that header
// brings the core's start-up check with it.
enum class PackPath { plain, ssse3, avx2 };
PackPath pack_path_supported();   // the widest this processor and this build can run

enum class TexelOrder { bgrx, rgbx };   // bytes in memory; X is written as 255

// Writes width x height screen pixels (B, G, R in source_bytes 3 or 4, rows
// source_pitch bytes apart) to target as 4-byte texels in order (rows target_pitch
// apart). Reads and writes nothing outside those rectangles, so a rectangle may end
// a buffer. widest is the widest path used (the tests lower it); every path writes
// the same bytes.
void pack_screen(const std::uint8_t* source, int source_pitch, int source_bytes, std::uint8_t* target,
                 int target_pitch, int width, int height, TexelOrder order, PackPath widest);

} // namespace mirelo
