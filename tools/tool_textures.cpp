// mirelo-tool textures DIR: every image the precalculation generates, as NAME.png
// and NAME.bgrx, plus textures.png, a labelled contact sheet of them all.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

#include "label_font.h"
#include "platform/files.h"
#include "tool.h"
#include "tool_images.h"

namespace mirelo {

namespace {

// Runs the precalculation, writes each exported image once as raw bytes and once as a PNG, and
// ends with a labelled sheet of them all. tool_textures drives the run: the folder is prepared and
// the precalculation done before image bytes are asked for, and a copy of each shown image is kept
// for the sheet. The sheet pairs those copies with exported_images() by index, so both must stay
// in the same order. The first failure ends the run with status 1.
bool write_raw(const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", path);
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; bytes
    // still buffered may only fail to reach the disk here.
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
        widest = std::max(widest, exported_images()[std::size_t(k)].width);
        tallest = std::max(tallest, exported_images()[std::size_t(k)].height);
    }
    const int cell_width = widest + 2 * sheet_margin;
    // Three margins: above the label, between label and image, and below the tallest image.
    const int cell_height = tallest + label_height(label_scale) + 3 * sheet_margin;
    // Rounded up, so a partly filled last row gets its cells: 9 images give (9 + 3) / 4 = 3 rows.
    const int rows = (count + sheet_columns - 1) / sheet_columns;
    const int width = sheet_columns * cell_width, height = rows * cell_height;
    std::vector<std::uint8_t> sheet(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = std::uint8_t(sheet_background);
        sheet[i + 1] = std::uint8_t(sheet_background >> 8);
        sheet[i + 2] = std::uint8_t(sheet_background >> 16);
    }
    for (int k = 0; k < count; ++k) {
        const ExportedImage& image = exported_images()[std::size_t(k)];
        // Image 6 goes to column 6 % 4 = 2 of row 6 / 4 = 1, both counted from 0.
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
    for (const ExportedImage& image : exported_images()) {
        image_bytes(image, raw, shown);
        std::snprintf(path, sizeof path, "%s/%s.bgrx", folder, image.name);
        if (!write_raw(path, raw))
            return 1;
        std::snprintf(path, sizeof path, "%s/%s.png", folder, image.name);
        if (!write_png_bgr(path, image.width, image.height, shown.data(), image.width * 4, 4))
            return 1;
        // Copied, not moved: shown is handed to image_bytes again for the next image.
        shown_images.push_back(shown);
    }
    std::snprintf(path, sizeof path, "%s/textures.png", folder);
    if (!write_contact_sheet(path, shown_images))
        return 1;
    std::printf("%zu images written to %s\n", shown_images.size(), folder);
    return 0;
}

} // namespace mirelo
