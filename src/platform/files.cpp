// PNG and WAV writers shared by the capture sinks and the tools.
#include "platform/files.h"
#include "platform/module_player.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mirelo {

namespace {
// libpng reports a failed fwrite as its own error and longjmps; the system's reason
// is in errno by then, kept here before cleaning up can change it.
struct PngWrite {
    std::FILE* file;
    int error;
};

void png_write_data(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<PngWrite*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, out->file) != length) {
        out->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void png_flush_data(png_structp) {}

void png_quiet_warning(png_structp, png_const_charp) {}
void png_quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
} // namespace

// Written under a temporary name in the same folder and renamed when complete, so
// a file under the final name is always a whole picture.
bool write_png_bgr(const char* path, int width, int height, const std::uint8_t* pixels,
                   int stride, int bytes_per_pixel, std::string* error_text)
{
    auto report = [&](const char* reason) {
        std::string line = std::string("mirelo: cannot write ") + path + ": " + reason;
        if (error_text)
            *error_text = line;
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    };
    std::string final_path(path);
    std::size_t slash = final_path.rfind('/');
    std::string temporary = slash == std::string::npos ? "." + final_path + ".part"
                                                       : final_path.substr(0, slash + 1) + "." +
                                                             final_path.substr(slash + 1) + ".part";
    errno = 0;
    PngWrite out{std::fopen(temporary.c_str(), "wb"), 0};
    if (!out.file) {
        report(std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out.file);
        std::remove(temporary.c_str());
        report(out.error ? std::strerror(out.error) : "the picture could not be encoded");
        return false;
    }
    png_set_write_fn(png, &out, png_write_data, png_flush_data);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);                       // our bytes are B, G, R in memory
    if (bytes_per_pixel == 4)
        png_set_filler(png, 0, PNG_FILLER_AFTER);   // skip the fourth byte on the way out
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(pixels + std::size_t(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    bool ok = std::fflush(out.file) == 0;
    int error = errno;
    ok = std::fclose(out.file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path) != 0)
        ok = false;
    if (!ok) {
        error = errno ? errno : error;
        std::remove(temporary.c_str());
        report(std::strerror(error));
    }
    return ok;
}

namespace {
void put_u32(std::uint8_t* p, std::uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i)); }
void put_u16(std::uint8_t* p, std::uint16_t v) { p[0] = std::uint8_t(v); p[1] = std::uint8_t(v >> 8); }
} // namespace

bool write_wav16(const char* path, const std::int16_t* values, long frames, int channels, int rate)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "mirelo: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::uint32_t data_bytes = std::uint32_t(frames) * channels * 2;
    std::uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    put_u32(header + 4, 36 + data_bytes);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    put_u32(header + 16, 16);
    put_u16(header + 20, 1);
    put_u16(header + 22, std::uint16_t(channels));
    put_u32(header + 24, std::uint32_t(rate));
    put_u32(header + 28, std::uint32_t(rate * channels * 2));
    put_u16(header + 32, std::uint16_t(channels * 2));
    put_u16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put_u32(header + 40, data_bytes);
    std::vector<std::uint8_t> body(data_bytes);
    for (std::size_t i = 0; i < std::size_t(frames) * channels; ++i)
        put_u16(&body[2 * i], std::uint16_t(values[i]));     // little-endian whatever the host
    bool ok = std::fwrite(header, 1, 44, file) == 44 &&
              std::fwrite(body.data(), 1, body.size(), file) == body.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok)
        std::fprintf(stderr, "mirelo: cannot finish %s: %s\n", path, std::strerror(errno));
    return ok;
}

bool prepare_output_folder(const char* path)
{
    // Parents too, as mkdir -p does: --frames out/run1 should not need out/ first.
    std::string partial(path);
    for (std::size_t slash = partial.find('/', 1); slash != std::string::npos; slash = partial.find('/', slash + 1)) {
        std::string parent = partial.substr(0, slash);
        if (mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST)
            break;                          // the final mkdir below reports the reason
    }
    if (mkdir(path, 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "mirelo: cannot create folder %s: %s\n", path, std::strerror(errno));
        return false;
    }
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "mirelo: %s is not a folder\n", path);
        return false;
    }
    // Root passes every permission check, so try for real.
    std::string probe = std::string(path) + "/.mirelo-write-test";
    std::FILE* file = std::fopen(probe.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "mirelo: cannot write into folder %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::fclose(file);
    std::remove(probe.c_str());
    return true;
}

namespace {
bool is_frame_name(const char* name)
{
    for (int i = 0; i < 6; ++i)
        if (name[i] < '0' || name[i] > '9')
            return false;
    return std::strcmp(name + 6, ".png") == 0;
}
} // namespace

bool prepare_frames_folder(const char* path, bool overwrite)
{
    if (!prepare_output_folder(path))
        return false;
    DIR* dir = opendir(path);
    if (!dir) {
        std::fprintf(stderr, "mirelo: cannot read folder %s: %s\n", path, std::strerror(errno));
        return false;
    }
    std::vector<std::string> frames;
    while (const dirent* entry = readdir(dir))
        if (is_frame_name(entry->d_name))
            frames.emplace_back(entry->d_name);
    closedir(dir);
    if (frames.empty())
        return true;
    if (!overwrite) {
        std::fprintf(stderr, "mirelo: %s already holds %zu frames; --overwrite replaces them\n", path, frames.size());
        return false;
    }
    for (const std::string& frame : frames) {
        std::string file = std::string(path) + "/" + frame;
        if (std::remove(file.c_str()) != 0) {
            std::fprintf(stderr, "mirelo: cannot remove %s: %s\n", file.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- WAV as it grows

namespace {
constexpr int wav_rate = 44100;
constexpr std::uint64_t header_every_bytes = std::uint64_t(wav_rate) * 4;   // a second of sound
constexpr std::uint32_t streaming_size = 0xFFFFFFFFu;

void make_wav_header(std::uint8_t* h, std::uint32_t data_bytes, bool streaming)
{
    std::memcpy(h, "RIFF", 4);
    put_u32(h + 4, streaming ? streaming_size : 36 + data_bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_u32(h + 16, 16);
    put_u16(h + 20, 1);
    put_u16(h + 22, 2);
    put_u32(h + 24, wav_rate);
    put_u32(h + 28, wav_rate * 4);
    put_u16(h + 32, 4);
    put_u16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put_u32(h + 40, streaming ? streaming_size : data_bytes);
}

// Adds what reached the file to *written, also when a later part fails.
bool write_all(int fd, const std::uint8_t* bytes, std::size_t count, std::uint64_t* written)
{
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += done;
        count -= std::size_t(done);
        *written += std::uint64_t(done);
    }
    return true;
}
} // namespace

bool WavStream::fail(const char* what)
{
    if (!broken)
        std::fprintf(stderr, "mirelo: cannot %s %s: %s\n", what, name, std::strerror(errno));
    broken = true;
    return false;
}

bool WavStream::open(const char* path)
{
    name = path;
    fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail("write");
    seekable = lseek(fd, 0, SEEK_CUR) == 0;
    std::uint8_t header[44];
    make_wav_header(header, 0, !seekable);
    std::uint64_t header_bytes = 0;
    if (!write_all(fd, header, sizeof header, &header_bytes))
        return fail("write");
    return true;
}

bool WavStream::flush()
{
    std::size_t count = buffered;
    buffered = 0;
    if (count && !write_all(fd, buffer, count, &data_bytes))
        return fail("write");
    return true;
}

// data_bytes counts what reached the file. After a failed write the file is cut
// back to whole frames, so the header describes exactly what follows it.
bool WavStream::update_header()
{
    bytes_at_last_header = data_bytes;
    if (!seekable)
        return true;
    if (data_bytes % 4) {
        data_bytes -= data_bytes % 4;
        if (ftruncate(fd, off_t(44 + data_bytes)) != 0)
            return false;
    }
    // Past 4 GiB the sizes stop growing: the header still reads, the tail is extra.
    std::uint32_t size = std::uint32_t(std::min<std::uint64_t>(data_bytes, 0xFFFFFFFFu - 36));
    std::uint8_t header[44];
    make_wav_header(header, size, false);
    if (pwrite(fd, header + 4, 4, 4) != 4 || pwrite(fd, header + 40, 4, 40) != 4)
        return broken ? false : fail("write");
    return true;
}

bool WavStream::write(const float* lr, int frames)
{
    if (fd < 0 || broken)
        return false;
    for (int i = 0; i < 2 * frames; ++i) {
        if (buffered + 2 > sizeof buffer && !flush())
            return false;
        std::uint16_t v = std::uint16_t(float_to_s16(lr[i]));
        buffer[buffered++] = std::uint8_t(v);   // little-endian whatever the host
        buffer[buffered++] = std::uint8_t(v >> 8);
    }
    pending_bytes += std::uint64_t(frames) * 4;
    if (pending_bytes - bytes_at_last_header >= header_every_bytes) {
        bool ok = flush();
        update_header();
        return ok;
    }
    return true;
}

bool WavStream::finish()
{
    if (fd < 0)
        return !broken;
    bool ok = !broken && flush();
    update_header();   // also after a failure: the header then matches what is there
    ok = ok && !broken;
    if (::close(fd) != 0 && ok)
        ok = fail("finish");
    fd = -1;
    return ok;
}

} // namespace mirelo
