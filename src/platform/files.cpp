// PNG and WAV writers shared by the capture sinks and the tools.
#include "platform/files.h"
#include "platform/module_player.h"

#include <zlib.h>
#if defined(__SSE2__)
#include <tmmintrin.h>
#endif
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

#if defined(__SSE2__)
bool png_rows_shuffled = __builtin_cpu_supports("ssse3");
#else
bool png_rows_shuffled = false;
#endif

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
// Pixels from..width of a row: R, G, B, each minus the pixel's left neighbour's.
template <int bytes_per_pixel>
void filter_row_sub(int from, int width, const std::uint8_t* row, std::uint8_t* out)
{
    static const std::uint8_t none[4] = {};
    for (int x = from; x < width; ++x) {
        const std::uint8_t* p = row + std::size_t(x) * bytes_per_pixel;
        const std::uint8_t* left = x ? p - bytes_per_pixel : none;
        out[3 * x] = std::uint8_t(p[2] - left[2]);
        out[3 * x + 1] = std::uint8_t(p[1] - left[1]);
        out[3 * x + 2] = std::uint8_t(p[0] - left[0]);
    }
}

#if defined(__SSE2__)
// Four pixels a step from pixel 1 on: each minus the one before it, B, G, R turned
// round by one byte shuffle. Stops where a 16-byte load would pass the row's end and
// returns the pixel it stopped at. Each store writes 4 bytes beyond the 12 it
// means, which the next step, the plain loop or the next row's filter byte
// overwrite; the buffer has 16 bytes to spare after the last row.
template <int bytes_per_pixel>
[[gnu::target("ssse3")]] int filter_row_sub_shuffled(int width, const std::uint8_t* row, std::uint8_t* out)
{
    const __m128i turn = bytes_per_pixel == 4
                             ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1)
                             : _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    int x = 1;
    for (; x * bytes_per_pixel + 16 <= width * bytes_per_pixel; x += 4) {
        const std::uint8_t* p = row + std::size_t(x) * bytes_per_pixel;
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - bytes_per_pixel));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(_mm_sub_epi8(now, left), turn));
    }
    return x;
}
#endif

template <int bytes_per_pixel>
void filter_rows_sub(int width, int height, const std::uint8_t* pixels, int stride, std::uint8_t* out)
{
    for (int y = 0; y < height; ++y, out += 1 + 3 * std::size_t(width)) {
        const std::uint8_t* row = pixels + std::size_t(y) * stride;
        out[0] = 1;   // Sub
        int from = 0;
#if defined(__SSE2__)
        if (png_rows_shuffled && width > 1) {
            filter_row_sub<bytes_per_pixel>(0, 1, row, out + 1);
            from = filter_row_sub_shuffled<bytes_per_pixel>(width, row, out + 1);
        }
#endif
        filter_row_sub<bytes_per_pixel>(from, width, row, out + 1);
    }
}

// zlib's own check runs at 3 GB/s here, a tenth of a frame's encoding; 16 bytes a
// step with the sums kept in lanes is several times faster. The same value as
// zlib's adler32(1, bytes, count).
std::uint32_t adler32_of(const std::uint8_t* p, std::size_t n)
{
    constexpr std::uint32_t base = 65521;
    constexpr std::size_t most_between_reductions = 5552;   // zlib's NMAX: b stays below 2^32
    std::uint32_t a = 1, b = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i weights_first = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weights_last = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto lanes = [](__m128i v) {
        std::uint32_t l[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(l), v);
        return std::uint64_t(l[0]) + l[1] + l[2] + l[3];
    };
    while (n >= 16) {
        const std::size_t block = std::min(n, most_between_reductions) & ~std::size_t(15);
        n -= block;
        // Over the block b gains block * a, plus each byte times the bytes from it to
        // the end: 16 - i within its step (weights) and 16 per step after it (earlier).
        __m128i sum = zero, earlier = zero, weighted = zero;
        for (std::size_t i = 0; i < block; i += 16, p += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            earlier = _mm_add_epi32(earlier, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(v, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights_first));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights_last));
        }
        b = std::uint32_t((b + std::uint64_t(a) * block + 16 * lanes(earlier) + lanes(weighted)) % base);
        a = std::uint32_t((a + lanes(sum)) % base);
    }
#endif
    while (n > 0) {
        const std::size_t block = std::min(n, most_between_reductions);
        n -= block;
        for (std::size_t i = 0; i < block; ++i) {
            a += *p++;
            b += a;
        }
        a %= base;
        b %= base;
    }
    return b << 16 | a;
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
        // A raw stream: the zlib wrapper around it is written here, with adler32_of.
        if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return;   // out of memory: no bytes, which the writer reports
        deflater.ready = true;
    } else {
        deflateReset(&z);
    }
    const std::size_t row_bytes = 1 + 3 * std::size_t(width), raw_bytes = row_bytes * std::size_t(height);
    filtered.resize(raw_bytes + 16);
    if (bytes_per_pixel == 4)
        filter_rows_sub<4>(width, height, pixels, stride, filtered.data());
    else
        filter_rows_sub<3>(width, height, pixels, stride, filtered.data());

    // Made in a buffer of the thread's, as large as the worst case, then copied out
    // at its size: the picture keeps only what the file needs.
    thread_local std::vector<std::uint8_t> file;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::size_t bound = deflateBound(&z, uLong(raw_bytes)) + 6;   // and the wrapper
    if (file.size() < 8 + 25 + 12 + bound + 12)
        file.resize(8 + 25 + 12 + bound + 12);
    std::memcpy(file.data(), signature, 8);
    std::uint8_t* chunk = file.data() + 8;
    put_u32_big(chunk + 8, std::uint32_t(width));
    put_u32_big(chunk + 12, std::uint32_t(height));
    const std::uint8_t rgb8[5] = {8, 2, 0, 0, 0};   // 8 bits of R, G, B; deflate; filter set 0; not interlaced
    std::memcpy(chunk + 16, rgb8, 5);
    chunk = close_chunk(chunk, "IHDR", 13);
    chunk[8] = 0x78;   // deflate with a 32 KiB window, level 1: zlib's own header for it
    chunk[9] = 0x01;
    z.next_in = filtered.data();
    z.avail_in = uInt(raw_bytes);
    z.next_out = chunk + 10;
    z.avail_out = uInt(bound - 6);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        return;
    put_u32_big(chunk + 10 + z.total_out, adler32_of(filtered.data(), raw_bytes));
    chunk = close_chunk(chunk, "IDAT", z.total_out + 6);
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
