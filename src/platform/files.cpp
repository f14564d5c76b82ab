// PNG and WAV writers shared by the capture sinks and the tools.
#include "platform/files.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace mirelo {

bool write_png_bgr(const char* path, int width, int height, const std::uint8_t* pixels,
                   int stride, int bytes_per_pixel)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "mirelo: cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "mirelo: cannot encode %s\n", path);
        return false;
    }
    png_init_io(png, file);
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
    bool ok = std::fclose(file) == 0;
    if (!ok)
        std::fprintf(stderr, "mirelo: cannot finish %s: %s\n", path, std::strerror(errno));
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

} // namespace mirelo
