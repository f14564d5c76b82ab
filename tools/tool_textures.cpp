// mirelo-tool textures DIR: every image the precalculation generates, as NAME.png
// and NAME.bgrx, plus textures.png, a labelled contact sheet of them all.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "data/blob_sea_data.h"
#include "data/bouncing_balls_data.h"
#include "data/chain_data.h"
#include "data/column_data.h"
#include "data/fan_tunnel_data.h"
#include "data/finale_data.h"
#include "data/gear_room_data.h"
#include "data/lanterns_data.h"
#include "data/polar_plasma_data.h"
#include "data/tube_data.h"
#include "display/display.h"
#include "label_font.h"
#include "platform/files.h"
#include "scenes/credits_tunnel_local.h"
#include "scenes/end_pictures.h"
#include "scenes/spike_star_local.h"
#include "texture/texture.h"
#include "tool.h"

namespace mirelo {

namespace {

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

bool write_raw(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", path);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !ok) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", path);
        return false;
    }
    return true;
}

constexpr int sheet_columns = 4, label_scale = 2, sheet_margin = 12;
constexpr std::uint32_t sheet_background = 0x202020, sheet_label_colour = 0xE0E0E0;

// Each image at its own size in a cell as large as the largest image, its name and
// size above it.
bool write_contact_sheet(const char* path, const std::vector<std::vector<std::uint8_t>>& shown)
{
    const int count = int(shown.size());
    int widest = 0, tallest = 0;
    for (int k = 0; k < count; ++k) {
        widest = std::max(widest, ExportedImages[k].width);
        tallest = std::max(tallest, ExportedImages[k].height);
    }
    const int cell_width = widest + 2 * sheet_margin;
    const int cell_height = tallest + label_height(label_scale) + 3 * sheet_margin;
    const int rows = (count + sheet_columns - 1) / sheet_columns;
    const int width = sheet_columns * cell_width, height = rows * cell_height;
    std::vector<std::uint8_t> sheet(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = std::uint8_t(sheet_background);
        sheet[i + 1] = std::uint8_t(sheet_background >> 8);
        sheet[i + 2] = std::uint8_t(sheet_background >> 16);
    }
    for (int k = 0; k < count; ++k) {
        const ExportedImage& image = ExportedImages[k];
        const int x0 = (k % sheet_columns) * cell_width + sheet_margin;
        const int y0 = (k / sheet_columns) * cell_height + sheet_margin;
        char label[96];
        std::snprintf(label, sizeof label, "%s %dx%d", image.name, image.width, image.height);
        draw_label(sheet.data(), width, height, width * 4, x0, y0, label, label_scale, sheet_label_colour);
        const int top = y0 + label_height(label_scale) + sheet_margin;
        for (int y = 0; y < image.height; ++y)
            std::memcpy(&sheet[(std::size_t(top + y) * width + x0) * 4], &shown[k][std::size_t(y) * image.width * 4],
                        std::size_t(image.width) * 4);
    }
    return write_png_bgr(path, width, height, sheet.data(), width * 4, 4);
}

} // namespace

int tool_textures(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("usage: mirelo-tool textures DIR\n", stderr);
        return 2;
    }
    const char* folder = argv[0];
    if (!prepare_output_folder(folder))
        return 1;
    if (!tool_precalculate())
        return 1;

    std::vector<std::vector<std::uint8_t>> shown_images;
    std::vector<std::uint8_t> raw, shown;
    char path[4096];
    for (const ExportedImage& image : ExportedImages) {
        image_bytes(image, raw, shown);
        std::snprintf(path, sizeof path, "%s/%s.bgrx", folder, image.name);
        if (!write_raw(path, raw))
            return 1;
        std::snprintf(path, sizeof path, "%s/%s.png", folder, image.name);
        if (!write_png_bgr(path, image.width, image.height, shown.data(), image.width * 4, 4))
            return 1;
        shown_images.push_back(shown);
    }
    std::snprintf(path, sizeof path, "%s/textures.png", folder);
    if (!write_contact_sheet(path, shown_images))
        return 1;
    std::printf("%zu images written to %s\n", shown_images.size(), folder);
    return 0;
}

} // namespace mirelo
