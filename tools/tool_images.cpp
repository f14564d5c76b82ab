// The table of generated images shared by mirelo-tool textures and digests.
#include "tool_images.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "display/display.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

// The images made outside the scenes' inits; each scene lists its own in its header.
const ExportedImage SharedImages[] = {
    {"DissolveMap", DissolveMap, 320, 200, ImageKind::grey_pixels},
    {"FlareMap", FlareMap, 256, 256, ImageKind::grey_pixels},
    {"LightTable", LightTable, 256, 256, ImageKind::grey_bytes},
    {"BlendTable", BlendTable, 256, 256, ImageKind::grey_bytes},
};
const ExportedImage EndOfPartOneImages[] = {
    {"TitleFill", TitleFill, title_width, title_height, ImageKind::colour_pixels},
    {"EndPicture", EndPicture, frame_width, frame_height, ImageKind::colour_pixels},
};

// The shared images, then every scene's in show order, the end of the first part's
// between the two modules.
std::vector<ExportedImage> collect_images()
{
    std::vector<ExportedImage> images(std::begin(SharedImages), std::end(SharedImages));
    for (int i = 0; i < scene_count; ++i) {
        if (i > 0 && SceneCues[i - 1].module == 1 && SceneCues[i].module == 2)
            images.insert(images.end(), std::begin(EndOfPartOneImages), std::end(EndOfPartOneImages));
        for (const SceneImage& image : SceneCues[i].images)
            images.push_back({image.name, image.pixels, image.width, image.height, ImageKind::colour_pixels});
    }
    return images;
}

} // namespace

std::span<const ExportedImage> exported_images()
{
    static const std::vector<ExportedImage> images = collect_images();
    return images;
}

// The image as stored (raw) and as shown (the PNG's B, G, R; X ignored), 4 bytes per pixel.
void image_bytes(const ExportedImage& image, std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& shown)
{
    const std::size_t n = std::size_t(image.width) * std::size_t(image.height);
    raw.assign(n * 4, 0);
    if (image.kind == ImageKind::grey_bytes) {
        const auto* bytes = static_cast<const std::uint8_t*>(image.pixels);
        for (std::size_t i = 0; i < n; ++i)
            raw[i * 4] = raw[i * 4 + 1] = raw[i * 4 + 2] = bytes[i];
    } else {
        std::memcpy(raw.data(), image.pixels, n * 4);
    }
    shown = raw;
    if (image.kind == ImageKind::grey_pixels)
        for (std::size_t i = 0; i < n; ++i)
            shown[i * 4 + 1] = shown[i * 4 + 2] = shown[i * 4];
}

} // namespace mirelo
