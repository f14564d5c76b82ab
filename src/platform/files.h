// Writing pictures and sounds for the capture sinks and the export tools. Only
// the platform layer and the tools use these; the core never touches a file.
#pragma once

#include <cstdint>

namespace mirelo {

// A picture of width x height pixels whose bytes are B, G, R (bytes_per_pixel 3)
// or B, G, R, X (4, X ignored), rows stride bytes apart, as an 8-bit RGB PNG.
// zlib level 1: captures write hundreds of frames. False with the reason on stderr.
bool write_png_bgr(const char* path, int width, int height, const std::uint8_t* pixels,
                   int stride, int bytes_per_pixel);

// 16-bit PCM WAV of frames * channels interleaved values. False with the reason on stderr.
bool write_wav16(const char* path, const std::int16_t* values, long frames, int channels, int rate);

// True when path names a folder we can create files in (created if missing).
bool prepare_output_folder(const char* path);

} // namespace mirelo
