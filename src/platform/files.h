// Writing pictures and sounds for the capture sinks and the export tools. Only
// the platform layer and the tools use these; the core never touches a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirelo {

// The bytes of an 8-bit RGB PNG of a picture laid out as write_png_bgr takes it,
// into *png (replaced; left empty only when zlib has no memory). Each thread keeps
// its own deflate state and buffers, so the frame encoders call it side by side.
void encode_png_bgr(int width, int height, const std::uint8_t* pixels, int stride, int bytes_per_pixel,
                    std::vector<std::uint8_t>* png);
// The rows are filtered four pixels a step with byte shuffles where the processor
// has them (the same bytes as the plain loop, which tests compare by clearing this).
extern bool png_rows_shuffled;

// count bytes as the file path, written under a temporary name in the same folder and
// renamed when whole. False with the reason on stderr, or in *error when given.
bool write_file_whole(const char* path, const std::uint8_t* bytes, std::size_t count, std::string* error = nullptr);

// A picture of width x height pixels whose bytes are B, G, R (bytes_per_pixel 3)
// or B, G, R, X (4, X ignored), rows stride bytes apart, as an 8-bit RGB PNG.
// Made for speed, as captures write thousands of frames: zlib level 1 over rows
// through the Sub filter (see files.cpp). Written under a temporary name
// and renamed when whole. False with the reason on stderr, or in *error instead
// when error is given.
bool write_png_bgr(const char* path, int width, int height, const std::uint8_t* pixels,
                   int stride, int bytes_per_pixel, std::string* error = nullptr);

// 16-bit PCM WAV of frames * channels interleaved values. False with the reason on stderr.
bool write_wav16(const char* path, const std::int16_t* values, long frames, int channels, int rate);

// True when path names a folder we can create files in (created if missing).
bool prepare_output_folder(const char* path);

// prepare_output_folder, and then the folder must hold no frames (NNNNNN.png) yet,
// unless overwrite is set: then those frames are removed first. Other files stay.
bool prepare_frames_folder(const char* path, bool overwrite);

// A 16-bit stereo 44100 Hz WAV written as it grows: the header is valid from the
// first byte on and its sizes are brought up to date every second of sound and at
// the end, so a run cut short at any moment leaves a file that plays. An output
// that cannot seek (a pipe) gets the streaming header (sizes all ones) instead.
// Each failure names the file and the system's reason on stderr, once.
class WavStream {
public:
    ~WavStream() { finish(); }
    bool open(const char* path);
    bool write(const float* lr, int frames);   // clamped, rounded, no dither
    bool finish();                              // the final header; closes
    bool is_open() const { return fd >= 0; }
    bool failed() const { return broken; }

private:
    bool flush();
    bool update_header();
    bool fail(const char* what);

    const char* name = nullptr;
    int fd = -1;
    bool seekable = false, broken = false;
    std::uint64_t data_bytes = 0;      // reached the file
    std::uint64_t pending_bytes = 0;   // handed to write, buffered or not
    std::uint64_t bytes_at_last_header = 0;
    std::uint8_t buffer[1 << 16];
    std::size_t buffered = 0;
};

} // namespace mirelo
