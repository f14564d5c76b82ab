// The storyboard's headless run and the reading back of its captures.
#include "tool_story.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "scenes/end_pictures.h"
#include "tool_run.h"

namespace mirelo {

namespace {

// The timeline's scenes with positions inside each one's stretch of music. The first
// module's orders 0, 1, 2 and 16 have 64 rows, the others 128; the second's all 128.
const StoryScene StoryScenes[] = {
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

bool read_png_bgrx(const char* path, Shot& shot)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_BGRA;
    shot.width = int(image.width);
    shot.height = int(image.height);
    shot.bgrx.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, shot.bgrx.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// The end of the first part as it fades in: the picture and the title with 194, 98
// and 2 subtracted, frames 16, 40 and 64 of its 64.
void title_shots(std::vector<Shot>& shots)
{
    for (int fade : {194, 98, 2}) {
        show_end_picture();
        add_title_overlay(0);
        Shot shot{frame_width, frame_height, std::vector<std::uint8_t>(std::size_t(frame_pixels) * 4, 0)};
        for (int i = 0; i < frame_pixels; ++i)
            for (int b = 0; b < 3; ++b)
                shot.bgrx[std::size_t(i) * 4 + b] =
                    std::uint8_t(std::max(0, int(WorkFrame[i] >> (8 * b) & 0xFF) - fade));
        shots.push_back(std::move(shot));
    }
}

} // namespace

std::span<const StoryScene> story_scenes() { return StoryScenes; }

bool capture_story(std::vector<StoryRow>& rows)
{
    char folder[] = "/tmp/mirelo-storyboard-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "mirelo-tool: cannot make a folder for the captures in /tmp\n");
        return false;
    }
    std::vector<std::string> paths;
    std::vector<ToolCapture> captures;
    int s = 0;
    for (const StoryScene& scene : StoryScenes) {
        for (int k = 0; scene.module && k < shots_per_scene; ++k)
            paths.push_back(std::string(folder) + "/" + std::to_string(s) + "-" + std::to_string(k) + ".png");
        ++s;
    }
    std::size_t n = 0;
    for (const StoryScene& scene : StoryScenes)
        for (int k = 0; scene.module && k < shots_per_scene; ++k, ++n)
            captures.push_back({scene.module, scene.order[k] * 256 + scene.row[k], paths[n].c_str(), false});

    const bool ran = run_with_captures(captures.data(), int(captures.size()));

    rows.clear();
    n = 0;
    for (const StoryScene& scene : StoryScenes) {
        StoryRow row = {&scene, {}};
        if (!scene.module) {
            bool made = false;
            for (Pixel p : EndPicture)
                made |= p != 0;
            if (ran && made)
                title_shots(row.shots);
        } else {
            bool all_read = true;
            for (int k = 0; k < shots_per_scene; ++k, ++n) {
                Shot shot;
                all_read &= ran && captures[n].written && read_png_bgrx(captures[n].path, shot);
                row.shots.push_back(std::move(shot));
            }
            if (!all_read)
                row.shots.clear();
        }
        rows.push_back(std::move(row));
    }
    for (const std::string& path : paths)
        std::remove(path.c_str());
    std::remove(folder);
    return ran;
}

} // namespace mirelo
