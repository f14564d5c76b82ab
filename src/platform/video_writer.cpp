// The ffmpeg program behind --video: started without a shell, every path handed to
// it as one argument with the file: prefix (so no name is read as an option), in a
// process group of its own (so a Ctrl-C reaches only us, and we end the video
// cleanly).
#include "platform/video_writer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace mirelo {

namespace {

constexpr int screen_w = 800, screen_h = 600;
constexpr int picture_x = 80, picture_y = 100, picture_w = 640, picture_h = 400;

// Starts argv[0] from PATH with stdin from in_fd (or /dev/null), stdout into
// out_fd (or /dev/null) and stderr into the file err_path (or /dev/null).
pid_t spawn(const std::vector<std::string>& args, int in_fd, int out_fd, const char* err_path)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (out_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path ? err_path : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

int wait_for(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What ffmpeg -encoders prints, or empty when the program cannot be run.
std::string list_encoders()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    pid_t pid = spawn({"ffmpeg", "-hide_banner", "-encoders"}, -1, fds[1], nullptr);
    close(fds[1]);
    std::string text;
    char block[4096];
    for (ssize_t got; pid > 0 && (got = read(fds[0], block, sizeof block)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        text.append(block, std::size_t(got));
    }
    close(fds[0]);
    if (pid > 0 && wait_for(pid) != 0)
        text.clear();
    return text;
}

bool has_encoder(const std::string& list, const char* name)
{
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string flags, word;
        if (words >> flags >> word && word == name && (flags[0] == 'V' || flags[0] == 'A'))
            return true;
    }
    return false;
}

std::string last_line_of(const std::string& path)
{
    std::ifstream in(path);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

std::string extension_of(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = path.substr(dot);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return e;
}

// A name beside path, hidden, so it is never taken for the result.
std::string beside(const std::string& path, const char* suffix)
{
    std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + suffix;
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= std::size_t(done);
    }
    return true;
}

} // namespace

void video_dimensions(const VideoFormat& f, int* width, int* height)
{
    if (f.size == VideoSize::screen) {
        *width = screen_w, *height = screen_h;
    } else if (f.scale >= 1 && f.scale <= 8) {
        *width = picture_w * f.scale, *height = picture_h * f.scale;
    } else {
        *width = *height = 0;
    }
}

int video_drawn_lines(int scale)
{
    // At scale 1 a line pair is two lines, one of each: nothing else keeps the look.
    return scale == 1 ? 1 : (scale + 1) & ~1;
}

bool video_container_known(const char* path)
{
    std::string e = extension_of(path);
    return e == ".mp4" || e == ".mkv";
}

VideoWriter::~VideoWriter()
{
    stop_feeding();
    if (encoder > 0) {
        close(pipe_fd);
        wait_for(encoder);
        drop_temporaries();
    }
}

// Called by the feeder too: the first failure, wherever it happens, speaks for all.
bool VideoWriter::fail(const std::string& why)
{
    if (!broken.exchange(true))
        std::fprintf(stderr, "mirelo: cannot write %s: %s\n", output.c_str(), why.c_str());
    return false;
}

void VideoWriter::drop_temporaries()
{
    for (const std::string* p : {&temporary_video, &temporary_sound, &temporary_output, &log})
        if (!p->empty())
            std::remove(p->c_str());
}

bool VideoWriter::open(const char* path, const VideoFormat& f)
{
    output = path;
    format = f;
    video_dimensions(format, &width, &height);
    std::string encoders = list_encoders();
    if (encoders.empty()) {
        std::fprintf(stderr, "mirelo: --video needs the ffmpeg program, and none could be run "
                             "(Debian's package ffmpeg has it)\n");
        return false;
    }
    for (const char* name : {"libx264", "aac"})
        if (!has_encoder(encoders, name)) {
            std::fprintf(stderr, "mirelo: --video needs ffmpeg's %s encoder, which this ffmpeg lacks\n", name);
            return false;
        }
    const std::string e = extension_of(output);
    temporary_video = beside(output, ".video") + e;
    temporary_sound = beside(output, ".sound.wav");
    temporary_output = beside(output, ".part") + e;
    log = beside(output, ".log");
    // The output's folder must take files now, not after minutes of work.
    int probe = ::open(temporary_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (probe < 0)
        return fail(std::strerror(errno));
    close(probe);
    std::remove(temporary_output.c_str());
    if (!sound.open(temporary_sound.c_str()))
        return false;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return fail(std::strerror(errno));
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);   // with the default 64 KiB the encoder waits on us
    char size[32], rate[16];
    std::snprintf(size, sizeof size, "%dx%d", width, height);
    std::snprintf(rate, sizeof rate, "%d", format.fps);
    // x264 is what the run waits for. Measured on 1920 x 1200 show frames at CRF 18:
    // veryfast 1.4x real time, superfast 2.3x (at nearly twice the bits), ultrafast
    // 4x (twice again); at 640 x 400 veryfast runs 8x, as fast as superfast.
    const std::int64_t pixels = std::int64_t(width) * height;
    const char* preset = pixels <= 1024 * 768 ? "veryfast" : pixels <= 1920 * 1200 ? "superfast" : "ultrafast";
    // The pictures arrive as 4:2:0 already (convert_to_yuv420), so ffmpeg only tags
    // them and hands them to x264.
    encoder = spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                     "-f", "rawvideo", "-pix_fmt", "yuv420p", "-video_size", size, "-framerate", rate, "-i", "pipe:0",
                     "-an", "-c:v", "libx264", "-preset", preset, "-crf", "18",
                     "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                     "file:" + temporary_video},
                    fds[0], -1, log.c_str());
    close(fds[0]);
    if (encoder <= 0) {
        close(fds[1]);
        return fail("the ffmpeg program could not be started");
    }
    pipe_fd = fds[1];
    scaled.assign(std::size_t(width) * height * 4, 0);
    yuv.assign(std::size_t(width) * height * 3 / 2, 0);
    closing = false;
    feeder = std::thread([this] { feed(); });
    return true;
}

void make_video_frame(const VideoFormat& format, const std::uint8_t* screen, int pitch, int bpp, std::uint8_t* bytes)
{
    auto pixel = [&](int x, int y) -> std::uint32_t {
        const std::uint8_t* p = screen + std::size_t(y) * pitch + std::size_t(x) * bpp;
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    };
    auto* out = reinterpret_cast<std::uint32_t*>(bytes);
    if (format.size == VideoSize::screen) {
        for (int y = 0; y < screen_h; ++y)
            for (int x = 0; x < screen_w; ++x)
                out[y * screen_w + x] = pixel(x, y);
        return;
    }
    // Each drawn line of the picture and the skipped one below it become 2 * scale
    // lines: the first drawn ones a copy of the drawn line, the rest black.
    const int n = format.scale, drawn = video_drawn_lines(n), width = picture_w * n;
    for (int pair = 0; pair < picture_h / 2; ++pair) {
        std::uint32_t* row = out + std::size_t(pair) * 2 * n * width;
        for (int x = 0; x < picture_w; ++x) {
            const std::uint32_t v = pixel(picture_x + x, picture_y + 2 * pair);
            for (int i = 0; i < n; ++i)
                row[x * n + i] = v;
        }
        for (int line = 1; line < drawn; ++line)
            std::memcpy(row + std::size_t(line) * width, row, std::size_t(width) * 4);
        std::memset(row + std::size_t(drawn) * width, 0, std::size_t(2 * n - drawn) * width * 4);
    }
}

namespace {
// BT.709 at TV range in 16.16 fixed point: Y = 16 + 219/255 (Kr R + Kg G + Kb B),
// U = 128 + 224/255 (B - Y') / (2 (1 - Kb)), V = 128 + 224/255 (R - Y') / (2 (1 - Kr)).
constexpr double kr = 0.2126, kb = 0.0722, kg = 1 - kr - kb;
constexpr double y_range = 219.0 / 255, c_range = 224.0 / 255;
constexpr int fixed(double v) { return int(v * 65536 + (v < 0 ? -0.5 : 0.5)); }
constexpr int yr = fixed(y_range * kr), yg = fixed(y_range * kg), yb = fixed(y_range * kb);
constexpr double u_scale = c_range / (2 * (1 - kb)), v_scale = c_range / (2 * (1 - kr));
constexpr int ur = fixed(-kr * u_scale), ug = fixed(-kg * u_scale), ub = fixed((1 - kb) * u_scale);
constexpr int vr = fixed((1 - kr) * v_scale), vg = fixed(-kg * v_scale), vb = fixed(-kb * v_scale);
} // namespace

namespace {
inline std::uint8_t luma(int r, int g, int b)
{
    return std::uint8_t((yr * r + yg * g + yb * b + (16 << 16) + (1 << 15)) >> 16);
}
// From the sums of the 2 x 2 pixels' components, so the coefficients carry two more
// bits of fraction.
inline std::uint8_t chroma_u(int r4, int g4, int b4)
{
    return std::uint8_t((ur * r4 + ug * g4 + ub * b4 + (128 << 18) + (1 << 17)) >> 18);
}
inline std::uint8_t chroma_v(int r4, int g4, int b4)
{
    return std::uint8_t((vr * r4 + vg * g4 + vb * b4 + (128 << 18) + (1 << 17)) >> 18);
}
} // namespace

void convert_to_yuv420(const std::uint8_t* bgrx, int width, int height, std::uint8_t* yuv)
{
    std::uint8_t* y_plane = yuv;
    std::uint8_t* u_plane = yuv + std::size_t(width) * height;
    std::uint8_t* v_plane = u_plane + std::size_t(width / 2) * (height / 2);
    for (int y = 0; y < height; y += 2) {
        const std::uint8_t* top = bgrx + std::size_t(y) * width * 4;
        const std::uint8_t* bottom = top + std::size_t(width) * 4;
        std::uint8_t* y0 = y_plane + std::size_t(y) * width;
        std::uint8_t* y1 = y0 + width;
        std::uint8_t* u = u_plane + std::size_t(y / 2) * (width / 2);
        std::uint8_t* v = v_plane + std::size_t(y / 2) * (width / 2);
        for (int x = 0; x < width; x += 2, top += 8, bottom += 8) {
            y0[x] = luma(top[2], top[1], top[0]);
            y0[x + 1] = luma(top[6], top[5], top[4]);
            y1[x] = luma(bottom[2], bottom[1], bottom[0]);
            y1[x + 1] = luma(bottom[6], bottom[5], bottom[4]);
            const int b = top[0] + top[4] + bottom[0] + bottom[4];
            const int g = top[1] + top[5] + bottom[1] + bottom[5];
            const int r = top[2] + top[6] + bottom[2] + bottom[6];
            u[x / 2] = chroma_u(r, g, b);
            v[x / 2] = chroma_v(r, g, b);
        }
    }
}

void make_video_frame_yuv(const VideoFormat& format, const std::uint8_t* screen, int pitch, int bpp,
                          std::uint8_t* scratch, std::uint8_t* yuv)
{
    const int n = format.scale;
    if (format.size == VideoSize::screen || n < 2) {
        make_video_frame(format, screen, pitch, bpp, scratch);
        int width = 0, height = 0;
        video_dimensions(format, &width, &height);
        convert_to_yuv420(scratch, width, height, yuv);
        return;
    }
    // Each picture pixel is n wide and its drawn lines an even count from an even
    // line on, so every 2 x 2 block lies in one line pair's drawn or black lines:
    // Y is worked out once per picture pixel, U and V once per block row, as
    // convert_to_yuv420 of the scaled frame would give them.
    const int drawn = video_drawn_lines(n), width = picture_w * n, height = picture_h * n;
    std::uint8_t* y_plane = yuv;
    std::uint8_t* u_plane = yuv + std::size_t(width) * height;
    std::uint8_t* v_plane = u_plane + std::size_t(width / 2) * (height / 2);
    for (int pair = 0; pair < picture_h / 2; ++pair) {
        const std::uint8_t* line = screen + std::size_t(picture_y + 2 * pair) * pitch + std::size_t(picture_x) * bpp;
        std::uint8_t* y_row = y_plane + std::size_t(pair) * 2 * n * width;
        for (int x = 0; x < picture_w; ++x) {
            const std::uint8_t* p = line + std::size_t(x) * bpp;
            std::memset(y_row + x * n, luma(p[2], p[1], p[0]), std::size_t(n));
        }
        for (int l = 1; l < drawn; ++l)
            std::memcpy(y_row + std::size_t(l) * width, y_row, std::size_t(width));
        std::memset(y_row + std::size_t(drawn) * width, 16, std::size_t(2 * n - drawn) * width);
        std::uint8_t* u = u_plane + std::size_t(pair) * n * (width / 2);
        std::uint8_t* v = v_plane + std::size_t(pair) * n * (width / 2);
        for (int cx = 0; cx < width / 2; ++cx) {
            const std::uint8_t* a = line + std::size_t(2 * cx / n) * bpp;
            const std::uint8_t* b = line + std::size_t((2 * cx + 1) / n) * bpp;
            const int r = 2 * (a[2] + b[2]), g = 2 * (a[1] + b[1]), bl = 2 * (a[0] + b[0]);
            u[cx] = chroma_u(r, g, bl);
            v[cx] = chroma_v(r, g, bl);
        }
        for (int l = 1; l < drawn / 2; ++l) {
            std::memcpy(u + std::size_t(l) * (width / 2), u, std::size_t(width / 2));
            std::memcpy(v + std::size_t(l) * (width / 2), v, std::size_t(width / 2));
        }
        std::memset(u + std::size_t(drawn / 2) * (width / 2), 128, std::size_t(n - drawn / 2) * (width / 2));
        std::memset(v + std::size_t(drawn / 2) * (width / 2), 128, std::size_t(n - drawn / 2) * (width / 2));
    }
}

bool VideoWriter::frame(SharedPicture picture)
{
    if (broken || encoder <= 0)
        return false;
    std::unique_lock<std::mutex> held(lock);
    // A few frames of slack: the encoder takes them in bursts.
    changed.wait(held, [this] { return waiting.size() < 4 || broken; });
    waiting.push_back(std::move(picture));
    changed.notify_all();
    return !broken;
}

void VideoWriter::feed()
{
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return closing || !waiting.empty(); });
        if (waiting.empty())
            return;
        SharedPicture picture = std::move(waiting.front());
        waiting.pop_front();
        changed.notify_all();
        held.unlock();
        if (!broken) {
            make_video_frame_yuv(format, picture->pixels.data(), picture->pitch, picture->bytes_per_pixel,
                                 scaled.data(), yuv.data());
            if (!write_all(pipe_fd, yuv.data(), yuv.size())) {
                std::string why = last_line_of(log);
                fail(errno == EPIPE ? "the encoder stopped" + (why.empty() ? "" : ": " + why) : std::strerror(errno));
            }
        }
        picture.reset();
        held.lock();
    }
}

void VideoWriter::stop_feeding()
{
    if (!feeder.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        changed.notify_all();
    }
    feeder.join();
}

bool VideoWriter::finish()
{
    if (encoder <= 0)
        return !broken;
    stop_feeding();   // every frame handed in reaches the pipe first
    close(pipe_fd);
    pipe_fd = -1;
    const int encoded = wait_for(encoder);
    encoder = -1;
    bool ok = !broken;
    if (!sound.finish())
        ok = fail("the sound could not be kept");
    if (ok && encoded != 0)
        ok = fail("the encoder failed: " + last_line_of(log));
    if (ok) {
        std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                         "-i", "file:" + temporary_video, "-i", "file:" + temporary_sound,
                                         "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k"};
        if (extension_of(output) == ".mp4")
            args.insert(args.end(), {"-movflags", "+faststart"});
        args.push_back("file:" + temporary_output);
        pid_t mux = spawn(args, -1, -1, log.c_str());
        if (mux <= 0 || wait_for(mux) != 0)
            ok = fail("the sound and the pictures could not be put together: " + last_line_of(log));
        else if (std::rename(temporary_output.c_str(), output.c_str()) != 0)
            ok = fail(std::strerror(errno));
    }
    drop_temporaries();
    return ok;
}

} // namespace mirelo
