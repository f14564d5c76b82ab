// mirelo-tool storyboard OUT.png: one headless run of the whole program with a few
// captures in every scene (near its start, in its middle, near its end), put together
// as one labelled sheet, a row per scene, so the whole show can be seen at a glance.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "label_font.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "scenes/end_pictures.h"
#include "tool.h"
#include "tool_run.h"

namespace mirelo {

namespace {

constexpr int shots_per_scene = 3;

struct StoryScene {
    const char* title;
    int module;                         // 0: the title picture between the parts, made here
    int order[shots_per_scene], row[shots_per_scene];
};

// The timeline's scenes with positions inside each one's stretch of music. The first
// module's orders 0, 1, 2 and 16 have 64 rows, the others 128; the second's all 128.
const StoryScene story_scenes[] = {
    {"1  Glow sprites in a zooming colour feedback", 1, {0, 1, 2}, {24, 16, 52}},
    {"2  The opening picture as a receding panel", 1, {2, 2, 2}, {56, 60, 63}},
    {"3  Credits in block letters in a tunnel", 1, {3, 5, 8}, {4, 64, 80}},
    {"4  Waving spike star spraying sparks", 1, {9, 10, 11}, {4, 0, 88}},
    {"5  Twisting chain with a drifting echo", 1, {12, 12, 13}, {0, 96, 64}},
    {"6  Twisting column with discs and light beams", 1, {14, 15, 15}, {0, 0, 120}},
    {"   End of the first part", 0, {}, {}},
    {"7  Lanterns around a wobbling sphere", 2, {0, 2, 3}, {16, 0, 100}},
    {"8  Flight through a twisting tunnel of fans", 2, {4, 6, 7}, {8, 0, 112}},
    {"9  Gear machinery in a textured room", 2, {8, 9, 10}, {0, 64, 100}},
    {"10 Three glowing balls bouncing in a lit room", 2, {11, 12, 13}, {8, 64, 80}},
    {"11 Pulsing blobs between rippling water planes", 2, {14, 14, 15}, {0, 96, 80}},
    {"12 Twisting knobbed tube in a sky sphere", 2, {16, 16, 17}, {8, 100, 100}},
    {"13 Swirling polar plasma under a wandering glow", 2, {18, 18, 19}, {0, 100, 90}},
    {"14 Finale with a figure rising in a hall of spikes", 2, {21, 22, 24}, {0, 64, 100}},
};
constexpr int story_scene_count = int(sizeof story_scenes / sizeof story_scenes[0]);

using Shot = std::vector<std::uint8_t>;   // 320 x 200, B, G, R, X

// The 640 x 400 picture of an 800 x 600 capture at 320 x 200: each picture line is
// followed by a black one, each pixel doubled, so one pixel of each 2 x 2 group is
// the picture's (the brighter line is taken, whichever of the two that is).
bool read_capture(const char* path, Shot& shot)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> screen(PNG_IMAGE_SIZE(image));
    if (image.width != screen_width || image.height != screen_height ||
        !png_image_finish_read(&image, nullptr, screen.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    shot.assign(std::size_t(frame_pixels) * 4, 0);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const std::uint8_t* a = &screen[(std::size_t(100 + 2 * y) * screen_width + 80 + 2 * x) * 4];
            const std::uint8_t* b = a + screen_width * 4;
            const bool first_line = a[0] + a[1] + a[2] >= b[0] + b[1] + b[2];
            std::memcpy(&shot[(std::size_t(y) * frame_width + x) * 4], first_line ? a : b, 3);
        }
    return true;
}

// The end of the first part as it fades in: the picture and the title with 194, 98
// and 2 subtracted, frames 16, 40 and 64 of its 64. Made after the run, when scene 7
// has darkened the picture away; on the screen it is not darkened yet.
void title_shots(std::vector<Shot>& shots)
{
    std::uint8_t darkening[sizeof end_picture_darkening];
    std::memcpy(darkening, end_picture_darkening, sizeof darkening);
    std::memset(end_picture_darkening, 0, sizeof end_picture_darkening);
    for (int fade : {194, 98, 2}) {
        show_end_picture();
        add_title_overlay(0);
        Shot shot(std::size_t(frame_pixels) * 4, 0);
        for (int i = 0; i < frame_pixels; ++i)
            for (int b = 0; b < 3; ++b)
                shot[std::size_t(i) * 4 + b] = std::uint8_t(std::max(0, int(WorkFrame[i] >> (8 * b) & 0xFF) - fade));
        shots.push_back(std::move(shot));
    }
    std::memcpy(end_picture_darkening, darkening, sizeof darkening);
}

constexpr int margin = 10, gap = 8, title_scale = 2, caption_scale = 1;
constexpr int sheet_width = 2 * margin + shots_per_scene * frame_width + (shots_per_scene - 1) * gap;
constexpr int row_height = label_height(title_scale) + 6 + frame_height + 4 + label_height(caption_scale) + 14;
constexpr std::uint32_t background = 0x181818, title_colour = 0xF0F0F0, caption_colour = 0x9A9A9A;

struct SheetRow {
    const StoryScene* scene;
    std::vector<Shot> shots;
};

bool write_sheet(const char* path, const std::vector<SheetRow>& rows)
{
    const int height = 2 * margin + int(rows.size()) * row_height;
    std::vector<std::uint8_t> sheet(std::size_t(sheet_width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = std::uint8_t(background);
        sheet[i + 1] = std::uint8_t(background >> 8);
        sheet[i + 2] = std::uint8_t(background >> 16);
    }
    int top = margin;
    for (const SheetRow& row : rows) {
        draw_label(sheet.data(), sheet_width, height, sheet_width * 4, margin, top, row.scene->title, title_scale,
                   title_colour);
        const int shot_top = top + label_height(title_scale) + 6;
        for (int k = 0; k < int(row.shots.size()); ++k) {
            const int left = margin + k * (frame_width + gap);
            for (int y = 0; y < frame_height; ++y)
                std::memcpy(&sheet[(std::size_t(shot_top + y) * sheet_width + left) * 4],
                            &row.shots[k][std::size_t(y) * frame_width * 4], std::size_t(frame_width) * 4);
            char caption[48];
            if (row.scene->module)
                std::snprintf(caption, sizeof caption, "module %d at %d:%d", row.scene->module, row.scene->order[k],
                              row.scene->row[k]);
            else
                std::snprintf(caption, sizeof caption, "fade-in frame %d of 64", k == 0 ? 16 : k == 1 ? 40 : 64);
            draw_label(sheet.data(), sheet_width, height, sheet_width * 4, left, shot_top + frame_height + 4, caption,
                       caption_scale, caption_colour);
        }
        top += row_height;
    }
    return write_png_bgr(path, sheet_width, height, sheet.data(), sheet_width * 4, 4);
}

} // namespace

int tool_storyboard(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-') {
        std::fputs("usage: mirelo-tool storyboard OUT.png\n", stderr);
        return 2;
    }
    const char* out = argv[0];
    // Fail before minutes of work when the sheet cannot be written.
    std::FILE* existing = std::fopen(out, "rb");
    if (existing)
        std::fclose(existing);
    std::FILE* probe = std::fopen(out, "ab");
    if (!probe) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", out);
        return 1;
    }
    std::fclose(probe);
    if (!existing)
        std::remove(out);

    char folder[] = "/tmp/mirelo-storyboard-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "mirelo-tool: cannot make a folder for the captures in /tmp\n");
        return 1;
    }
    std::vector<std::string> paths;
    std::vector<ToolCapture> captures;
    for (int s = 0; s < story_scene_count; ++s)
        for (int k = 0; story_scenes[s].module && k < shots_per_scene; ++k)
            paths.push_back(std::string(folder) + "/" + std::to_string(s) + "-" + std::to_string(k) + ".png");
    for (int s = 0, n = 0; s < story_scene_count; ++s)
        for (int k = 0; story_scenes[s].module && k < shots_per_scene; ++k, ++n)
            captures.push_back({story_scenes[s].module, story_scenes[s].order[k] * 256 + story_scenes[s].row[k],
                                paths[std::size_t(n)].c_str(), false});

    const bool ran = run_with_captures(captures.data(), int(captures.size()));

    // A scene not built yet draws nothing: its captures all show the next frame that some
    // later stage presents, so they are the same picture (or none was written at all).
    std::vector<SheetRow> rows;
    for (int s = 0, n = 0; ran && s < story_scene_count; ++s) {
        SheetRow row = {&story_scenes[s], {}};
        if (!story_scenes[s].module) {
            bool made = false;
            for (Pixel p : EndPicture)
                made |= p != 0;
            if (made)
                title_shots(row.shots);
        } else {
            bool all_read = true;
            for (int k = 0; k < shots_per_scene; ++k, ++n) {
                Shot shot;
                all_read &= captures[std::size_t(n)].written && read_capture(captures[std::size_t(n)].path, shot);
                row.shots.push_back(std::move(shot));
            }
            bool all_same = true;
            for (int k = 1; k < shots_per_scene; ++k)
                all_same &= row.shots[std::size_t(k)] == row.shots[0];
            if (!all_read || all_same)
                row.shots.clear();
        }
        if (!row.shots.empty())
            rows.push_back(std::move(row));
    }
    for (const std::string& path : paths)
        std::remove(path.c_str());
    std::remove(folder);
    if (!ran)
        return 1;
    if (rows.empty()) {
        std::fputs("mirelo-tool: no scene drew a frame\n", stderr);
        return 1;
    }
    if (!write_sheet(out, rows))
        return 1;
    std::printf("%zu scenes in %s\n", rows.size(), out);
    return 0;
}

} // namespace mirelo
