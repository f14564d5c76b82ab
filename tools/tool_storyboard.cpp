// mirelo-tool storyboard OUT.png: one headless run of the whole program with a few
// captures in every scene (near its start, in its middle, near its end), put together
// as one labelled sheet, a row per scene, so the whole show can be seen at a glance.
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
#include "tool.h"
#include "tool_story.h"

namespace mirelo {

namespace {

// The 640 x 400 picture of an 800 x 600 capture at 320 x 200: each picture line is
// followed by a black one, each pixel doubled, so one pixel of each 2 x 2 group is
// the picture's (the brighter line is taken, whichever of the two that is).
bool picture_of_screen(const Shot& screen, Shot& picture)
{
    if (screen.width != screen_width || screen.height != screen_height)
        return false;
    picture = {frame_width, frame_height, std::vector<std::uint8_t>(std::size_t(frame_pixels) * 4, 0)};
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const std::uint8_t* a = &screen.bgrx[(std::size_t(100 + 2 * y) * screen_width + 80 + 2 * x) * 4];
            const std::uint8_t* b = a + screen_width * 4;
            const bool first_line = a[0] + a[1] + a[2] >= b[0] + b[1] + b[2];
            std::memcpy(&picture.bgrx[(std::size_t(y) * frame_width + x) * 4], first_line ? a : b, 3);
        }
    return true;
}

constexpr int margin = 10, gap = 8, title_scale = 2, caption_scale = 1;
constexpr int sheet_width = 2 * margin + shots_per_scene * frame_width + (shots_per_scene - 1) * gap;
constexpr int row_height = label_height(title_scale) + 6 + frame_height + 4 + label_height(caption_scale) + 14;
constexpr std::uint32_t background = 0x181818, title_colour = 0xF0F0F0, caption_colour = 0x9A9A9A;

bool write_sheet(const char* path, const std::vector<StoryRow>& rows)
{
    const int height = 2 * margin + int(rows.size()) * row_height;
    std::vector<std::uint8_t> sheet(std::size_t(sheet_width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < sheet.size(); i += 4) {
        sheet[i] = std::uint8_t(background);
        sheet[i + 1] = std::uint8_t(background >> 8);
        sheet[i + 2] = std::uint8_t(background >> 16);
    }
    int top = margin;
    for (const StoryRow& row : rows) {
        draw_label(sheet.data(), sheet_width, height, sheet_width * 4, margin, top, story_title(*row.scene).c_str(), title_scale,
                   title_colour);
        const int shot_top = top + label_height(title_scale) + 6;
        for (int k = 0; k < int(row.shots.size()); ++k) {
            const int left = margin + k * (frame_width + gap);
            for (int y = 0; y < frame_height; ++y)
                std::memcpy(&sheet[(std::size_t(shot_top + y) * sheet_width + left) * 4],
                            &row.shots[std::size_t(k)].bgrx[std::size_t(y) * frame_width * 4], std::size_t(frame_width) * 4);
            char caption[48];
            if (row.scene->module())
                std::snprintf(caption, sizeof caption, "module %d at %d:%d", row.scene->module(), row.scene->order[k],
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

    std::vector<StoryRow> story;
    if (!capture_story(story))
        return 1;

    // A scene not built yet draws nothing: its captures all show the next frame that some
    // later stage presents, so they are the same picture (or none was written at all).
    std::vector<StoryRow> rows;
    for (StoryRow& row : story) {
        if (row.scene->module()) {
            bool all_read = !row.shots.empty();
            for (Shot& shot : row.shots) {
                Shot picture;
                all_read &= picture_of_screen(shot, picture);
                shot = std::move(picture);
            }
            bool all_same = true;
            for (std::size_t k = 1; all_read && k < row.shots.size(); ++k)
                all_same &= row.shots[k].bgrx == row.shots[0].bgrx;
            if (!all_read || all_same)
                row.shots.clear();
        }
        if (!row.shots.empty())
            rows.push_back(std::move(row));
    }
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
