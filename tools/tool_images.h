// The images the precalculation generates, as mirelo-tool textures exports them and
// mirelo-tool digests pins them: one table, so both always cover the same buffers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirelo {

enum class ImageKind {
    grey_bytes,     // one byte per pixel (the tables): grey in the PNG, B = G = R = byte, X = 0 in the .bgrx
    grey_pixels,    // Pixels whose blue byte is the value: grey in the PNG, the raw Pixels in the .bgrx
    colour_pixels,  // Pixels: B, G, R in the PNG, the raw Pixels in the .bgrx
};

struct ExportedImage {
    const char* name;   // the buffer's name in the code
    const void* pixels;
    int width, height;
    ImageKind kind;
};

// Every generated image, in the order of the precalculation.
std::span<const ExportedImage> exported_images();

// The image as stored (raw) and as shown (the PNG's B, G, R; X ignored), 4 bytes per pixel.
void image_bytes(const ExportedImage& image, std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& shown);

// The bytes of the buffer itself: one per pixel for grey_bytes, four otherwise.
inline std::size_t image_size(const ExportedImage& image)
{
    return std::size_t(image.width) * std::size_t(image.height) * (image.kind == ImageKind::grey_bytes ? 1 : 4);
}

} // namespace mirelo
