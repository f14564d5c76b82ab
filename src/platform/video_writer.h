// --video: the frames and the sound made into one H.264 + AAC file (MP4 or
// Matroska, by the name's extension) by the ffmpeg program. The pictures go
// through a pipe into an encoder of their own, the sound into a WAV beside the
// output; when the run ends the two are put together into the output, which
// appears under its name only once it is whole. A pipe to the ffmpeg program
// instead of linking its libraries: the program is in every distribution, its
// command line has been stable for a decade, and a crash in the encoder cannot
// take the run down with it (see the README's section on capture).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/frame_writer.h"
#include "platform/platform.h"

namespace mirelo {

enum class VideoSize { picture, screen };

struct VideoFormat {
    VideoSize size = VideoSize::picture;
    int scale = 3;      // picture: the 640 x 400 picture times this, nearest neighbour
    int fps = 60;
};

// Output width and height for a format; 0 x 0 for a scale out of 1..8.
void video_dimensions(const VideoFormat& format, int* width, int* height);

// The lines of a scaled picture: each line pair of the picture (a drawn line and a
// skipped black one) becomes 2 * scale lines, of which this many are drawn. With an
// even count, no 2 x 2 block of 4:2:0 chroma holds both a drawn and a black line.
int video_drawn_lines(int scale);

// The 800 x 600 screen (B, G, R[, X] bytes) as a frame of the format, B, G, R, X,
// into out (width * height * 4 bytes of video_dimensions).
void make_video_frame(const VideoFormat& format, const std::uint8_t* screen, int pitch, int bytes_per_pixel,
                      std::uint8_t* out);

// B, G, R, X pixels (width and height even) as planar 4:2:0 YUV, BT.709 at TV range
// (Y 16..235, U and V 16..240): the Y plane, then U, then V, each chroma sample
// from the average of its 2 x 2 pixels. width * height * 3 / 2 bytes into yuv.
void convert_to_yuv420(const std::uint8_t* bgrx, int width, int height, std::uint8_t* yuv);

// The screen as a frame of the format in that 4:2:0 form, the same bytes as
// make_video_frame then convert_to_yuv420, which it does for the screen and scale 1;
// above, straight from the picture's pixels. scratch: width * height * 4 bytes.
void make_video_frame_yuv(const VideoFormat& format, const std::uint8_t* screen, int pitch, int bytes_per_pixel,
                          std::uint8_t* scratch, std::uint8_t* yuv);

class VideoWriter {
public:
    ~VideoWriter();

    // Checks that ffmpeg and its libx264 and aac encoders are there, then starts the
    // picture encoder. False with one line on stderr.
    bool open(const char* path, const VideoFormat& format);
    // The next frame; scaled, converted and piped on a thread of the writer's, so
    // this waits only when the encoder is behind. False once a write has failed.
    bool frame(SharedPicture picture);
    bool audio(const float* lr, int frames) { return sound.write(lr, frames); }
    // Ends both streams and makes the output. False with one line on stderr.
    bool finish();
    bool is_open() const { return encoder > 0; }

private:
    bool fail(const std::string& why);
    void drop_temporaries();
    void feed();
    void stop_feeding();

    std::string output, temporary_video, temporary_sound, temporary_output, log;
    VideoFormat format;
    int width = 0, height = 0;
    pid_t encoder = -1;
    int pipe_fd = -1;
    std::atomic<bool> broken{false};
    WavStream sound;

    // The feeder thread and the pictures waiting for it.
    std::thread feeder;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<SharedPicture> waiting;
    bool closing = false;
    std::vector<std::uint8_t> scaled, yuv;
};

} // namespace mirelo
