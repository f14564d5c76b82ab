// PNG and WAV writers shared by the capture sinks and the tools.
#include "platform/files.h"
#include "platform/module_player.h"

#include <zlib.h>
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
// One deflate state per encoding thread, reset for each picture: making a fresh one
// costs a quarter of a megabyte of memory to be mapped and cleared every time.
struct Deflater {
    z_stream stream{};
    bool ready = false;
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
};

// Every row through the Sub filter: the screen's pictures are mostly pairs of equal
// pixels and runs of black, which Sub turns into zeros that level 1 finds at once
// (a sixth smaller than unfiltered rows for the same time; the adaptive choice per
// row costs four times as long for 1 % less).
template <int bytes_per_pixel>
void filter_row_sub(int width, const std::uint8_t* p, std::uint8_t* out)
{
    std::uint8_t r = 0, g = 0, b = 0;
    for (int x = 0; x < width; ++x, p += bytes_per_pixel, out += 3) {
        out[0] = std::uint8_t(p[2] - r);
        out[1] = std::uint8_t(p[1] - g);
        out[2] = std::uint8_t(p[0] - b);
        r = p[2], g = p[1], b = p[0];
    }
}

void filter_rows_sub(int width, int height, const std::uint8_t* pixels, int stride, int bytes_per_pixel,
                     std::uint8_t* out)
{
    for (int y = 0; y < height; ++y, out += 1 + 3 * std::size_t(width)) {
        const std::uint8_t* p = pixels + std::size_t(y) * stride;
        out[0] = 1;   // Sub
        if (bytes_per_pixel == 4)
            filter_row_sub<4>(width, p, out + 1);
        else
            filter_row_sub<3>(width, p, out + 1);
    }
}

void put_u32_big(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (24 - 8 * i));
}

// A chunk whose data is already in place after its 8-byte head: the length, the
// type and the CRC around it; the chunk's end.
std::uint8_t* close_chunk(std::uint8_t* chunk, const char* type, std::size_t length)
{
    put_u32_big(chunk, std::uint32_t(length));
    std::memcpy(chunk + 4, type, 4);
    put_u32_big(chunk + 8 + length, std::uint32_t(crc32(0, chunk + 4, uInt(length + 4))));
    return chunk + 12 + length;
}
} // namespace

void encode_png_bgr(int width, int height, const std::uint8_t* pixels, int stride, int bytes_per_pixel,
                    std::vector<std::uint8_t>* png)
{
    thread_local Deflater deflater;
    thread_local std::vector<std::uint8_t> filtered;
    png->clear();
    z_stream& z = deflater.stream;
    if (!deflater.ready) {
        if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;   // out of memory: no bytes, which the writer reports
        deflater.ready = true;
    } else {
        deflateReset(&z);
    }
    const std::size_t row_bytes = 1 + 3 * std::size_t(width), raw_bytes = row_bytes * std::size_t(height);
    filtered.resize(raw_bytes);
    filter_rows_sub(width, height, pixels, stride, bytes_per_pixel, filtered.data());

    // Made in a buffer of the thread's, as large as the worst case, then copied out
    // at its size: the picture keeps only what the file needs.
    thread_local std::vector<std::uint8_t> file;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::size_t bound = deflateBound(&z, uLong(raw_bytes));
    if (file.size() < 8 + 25 + 12 + bound + 12)
        file.resize(8 + 25 + 12 + bound + 12);
    std::memcpy(file.data(), signature, 8);
    std::uint8_t* chunk = file.data() + 8;
    put_u32_big(chunk + 8, std::uint32_t(width));
    put_u32_big(chunk + 12, std::uint32_t(height));
    const std::uint8_t rgb8[5] = {8, 2, 0, 0, 0};   // 8 bits of R, G, B; deflate; filter set 0; not interlaced
    std::memcpy(chunk + 16, rgb8, 5);
    chunk = close_chunk(chunk, "IHDR", 13);
    z.next_in = filtered.data();
    z.avail_in = uInt(raw_bytes);
    z.next_out = chunk + 8;
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return;
    chunk = close_chunk(chunk, "IDAT", z.total_out);
    chunk = close_chunk(chunk, "IEND", 0);
    png->assign(file.data(), chunk);
}

// Written under a temporary name in the same folder and renamed when complete, so
// a file under the final name is always whole.
bool write_file_whole(const char* path, const std::uint8_t* bytes, std::size_t count, std::string* error_text)
{
    auto report = [&](const char* reason) {
        std::string line = std::string("mirelo: cannot write ") + path + ": " + reason;
        if (error_text)
            *error_text = line;
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        return false;
    };
    if (count == 0)
        return report("the picture could not be encoded");
    std::string final_path(path);
    std::size_t slash = final_path.rfind('/');
    std::string temporary = slash == std::string::npos ? "." + final_path + ".part"
                                                       : final_path.substr(0, slash + 1) + "." +
                                                             final_path.substr(slash + 1) + ".part";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return report(std::strerror(errno));
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            int error = done == 0 ? ENOSPC : errno;
            ::close(fd);
            std::remove(temporary.c_str());
            return report(std::strerror(error));
        }
        bytes += done;
        count -= std::size_t(done);
    }
    if (::close(fd) != 0 || std::rename(temporary.c_str(), path) != 0) {
        int error = errno;
        std::remove(temporary.c_str());
        return report(std::strerror(error));
    }
    return true;
}

bool write_png_bgr(const char* path, int width, int height, const std::uint8_t* pixels,
                   int stride, int bytes_per_pixel, std::string* error_text)
{
    std::vector<std::uint8_t> png;
    encode_png_bgr(width, height, pixels, stride, bytes_per_pixel, &png);
    return write_file_whole(path, png.data(), png.size(), error_text);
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
