// The table of generated images shared by mirelo-tool textures and digests.
#include "tool_images.h"

#include <cstring>

#include "display/display.h"
#include "scenes/scenes.h"
#include "texture/texture.h"

namespace mirelo {

namespace {

// One line per generated image; each scene adds its textures here as it lands.
const ExportedImage ExportedImages[] = {
    {"DissolveMap", DissolveMap, 320, 200, ImageKind::grey_pixels},
    {"FlareMap", FlareMap, 256, 256, ImageKind::grey_pixels},
    {"LightTable", LightTable, 256, 256, ImageKind::grey_bytes},
    {"BlendTable", BlendTable, 256, 256, ImageKind::grey_bytes},
    {"TwistColumnTexture", TwistColumnTexture, 256, 256, ImageKind::colour_pixels},
    {"BackdropTexture", BackdropTexture, 256, 256, ImageKind::colour_pixels},
    {"LinkGlowTexture", LinkGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"TitleFill", TitleFill, 208, 82, ImageKind::colour_pixels},
    {"EndPicture", EndPicture, 320, 200, ImageKind::colour_pixels},
    {"TunnelWallOddTexture", TunnelWallOddTexture, 256, 256, ImageKind::colour_pixels},
    {"TunnelFloorTexture", TunnelFloorTexture, 256, 256, ImageKind::colour_pixels},
    {"TunnelWallEvenTexture", TunnelWallEvenTexture, 256, 256, ImageKind::colour_pixels},
    {"CreditsCubeTexture", CreditsCubeTexture, 256, 256, ImageKind::colour_pixels},
    {"StarTexture", StarTexture, 256, 256, ImageKind::colour_pixels},
    {"SkyTexture", SkyTexture, 256, 256, ImageKind::colour_pixels},
    {"LanternTexture", LanternTexture, 256, 256, ImageKind::colour_pixels},
    {"LanternFloorTexture", LanternFloorTexture, 256, 256, ImageKind::colour_pixels},
    {"LanternSphereTexture", LanternSphereTexture, 256, 256, ImageKind::colour_pixels},
    {"LanternGlowTexture", LanternGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"FanTexture", FanTexture, 256, 256, ImageKind::colour_pixels},
    {"FloorTexture", FloorTexture, 256, 256, ImageKind::colour_pixels},
    {"RibTexture", RibTexture, 256, 256, ImageKind::colour_pixels},
    {"WallTexture", WallTexture, 256, 256, ImageKind::colour_pixels},
    {"GearTexture", GearTexture, 256, 256, ImageKind::colour_pixels},
    {"RoomTexture", RoomTexture, 256, 256, ImageKind::colour_pixels},
    {"BallTexture", BallTexture, 256, 256, ImageKind::colour_pixels},
    {"BoxTexture", BoxTexture, 256, 256, ImageKind::colour_pixels},
    {"BallGlowTexture", BallGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"FloorGlowTexture", FloorGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"SeaTexture", SeaTexture, 256, 256, ImageKind::colour_pixels},
    {"ColumnTexture", ColumnTexture, 256, 256, ImageKind::colour_pixels},
    {"BlobTexture", BlobTexture, 256, 256, ImageKind::colour_pixels},
    {"ShellTexture", ShellTexture, 256, 256, ImageKind::colour_pixels},
    {"BlobGlowTexture", BlobGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"TubeTexture", TubeTexture, 256, 256, ImageKind::colour_pixels},
    {"TubeSkyTexture", TubeSkyTexture, 256, 256, ImageKind::colour_pixels},
    {"TubeGlowTexture", TubeGlowTexture, 256, 256, ImageKind::colour_pixels},
    {"SpikeTexture", SpikeTexture, 256, 256, ImageKind::colour_pixels},
    {"HallTexture", HallTexture, 256, 256, ImageKind::colour_pixels},
    {"FigureTexture", FigureTexture, 256, 256, ImageKind::colour_pixels},
    {"FunnelTexture", FunnelTexture, 256, 256, ImageKind::colour_pixels},
    {"PolarPlasmaTexture", PolarPlasmaTexture, 256, 256, ImageKind::colour_pixels},
    {"GlowImage", GlowImage, glow_image_width, glow_image_height, ImageKind::colour_pixels},
};

} // namespace

std::span<const ExportedImage> exported_images() { return ExportedImages; }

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
