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
constexpr StoryScene StoryScenes[] = {
    {&glow_sprites_cue, {0, 1, 2}, {24, 16, 52}},
    {&panel_cue, {2, 2, 2}, {56, 60, 63}},
    {&credits_tunnel_cue, {3, 5, 8}, {4, 64, 80}},
    {&spike_star_cue, {9, 10, 11}, {4, 0, 88}},
    {&chain_cue, {12, 12, 13}, {0, 96, 64}},
    {&column_cue, {14, 15, 15}, {0, 0, 120}},
    {nullptr, {}, {}, true},
    {&lanterns_cue, {0, 2, 3}, {16, 0, 100}},
    {&fan_tunnel_cue, {4, 6, 7}, {8, 0, 112}},
    {&gear_room_cue, {8, 9, 10}, {0, 64, 100}},
    {&bouncing_balls_cue, {11, 12, 13}, {8, 64, 80}},
    {&blob_sea_cue, {14, 14, 15}, {0, 96, 80}},
    {&tube_cue, {16, 16, 17}, {8, 100, 100}},
    {&polar_plasma_cue, {18, 18, 19}, {0, 100, 90}},
    {&finale_cue, {21, 22, 24}, {0, 64, 100}},
};

// Evaluated by the static_assert below, so a bad table stops the build. A shot may sit exactly on
// its cue's start or end. Comparing the number of non-title rows with scene_count catches a scene
// added without a row here.
constexpr bool shots_inside_their_cues()
{
    int scenes = 0;
    for (const StoryScene& scene : StoryScenes) {
        if (scene.title_picture)
            continue;
        ++scenes;
        for (int k = 0; k < shots_per_scene; ++k) {
            const int at = music_position_of(scene.order[k], scene.row[k]);
            if (at < scene.cue->start || at > scene.cue->end)
                return false;
        }
    }
    return scenes == scene_count;
}
static_assert(shots_inside_their_cues(), "a storyboard shot lies outside its scene's cue, or a scene has no row");

bool read_png_bgrx(const char* path, Shot& shot)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    // The format must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it;
    // libpng converts the file's pixels to this layout while reading.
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
// and 2 subtracted, frames 16, 40 and 64 of its 64. Made after the run, when scene 7
// has darkened the picture away; on the screen it is not darkened yet.
void title_shots(std::vector<Shot>& shots)
{
    // The darkening is program state that show_end_picture is to see as zero, so it is saved here
    // and put back after the last shot.
    std::uint8_t darkening[sizeof end_picture_darkening];
    std::memcpy(darkening, end_picture_darkening, sizeof darkening);
    std::memset(end_picture_darkening, 0, sizeof end_picture_darkening);
    // The subtraction grows weaker by 4 a frame: 258 - 4 * 16 = 194, 258 - 4 * 40 = 98, 258 - 4 *
    // 64 = 2. A colour byte of 200 thus comes out as 6, 102 and 198, and one below the fade stops
    // at 0.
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
    std::memcpy(end_picture_darkening, darkening, sizeof darkening);
}

} // namespace

std::span<const StoryScene> story_scenes() { return StoryScenes; }

std::string story_title(const StoryScene& scene)
{
    if (!scene.cue)
        return "   End of the first part";
    // The number is the scene's place in SceneCues, counted from 1 and padded to three characters
    // ("7  ", "10 "), the same width as the blanks before the title picture's text.
    for (int i = 0; i < scene_count; ++i)
        if (!std::strcmp(SceneCues[i].name, scene.cue->name)) {
            char number[8];
            std::snprintf(number, sizeof number, "%-2d ", i + 1);
            return number + std::string(scene.cue->title);
        }
    return scene.cue->title;
}

bool capture_story(std::vector<StoryRow>& rows)
{
    // An array, not a pointer to a literal, because mkdtemp writes the folder's real name over the
    // X's.
    char folder[] = "/tmp/mirelo-storyboard-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "mirelo-tool: cannot make a folder for the captures in /tmp\n");
        return false;
    }
    std::vector<std::string> paths;
    std::vector<ToolCapture> captures;
    int s = 0;
    for (const StoryScene& scene : StoryScenes) {
        for (int k = 0; scene.module() && k < shots_per_scene; ++k)
            paths.push_back(std::string(folder) + "/" + std::to_string(s) + "-" + std::to_string(k) + ".png");
        ++s;
    }
    // A second loop, because the captures keep pointers into the strings of paths: adding to that
    // vector could move them, so it must be complete first. Order 2, row 56 becomes position 2 *
    // 256 + 56 = 568.
    std::size_t n = 0;
    for (const StoryScene& scene : StoryScenes)
        for (int k = 0; scene.module() && k < shots_per_scene; ++k, ++n)
            captures.push_back({scene.module(), scene.order[k] * 256 + scene.row[k], paths[n].c_str(), false});

    const bool ran = run_with_captures(captures.data(), int(captures.size()));

    rows.clear();
    n = 0;
    for (const StoryScene& scene : StoryScenes) {
        StoryRow row = {&scene, {}};
        if (!scene.module()) {
            // An EndPicture of nothing but zero pixels counts as not made, and the row then stays
            // without shots.
            bool made = false;
            for (Pixel p : EndPicture)
                made |= p != 0;
            if (ran && made)
                title_shots(row.shots);
        } else {
            // n walks the captures in the order they were added, so it must advance even after a
            // failed read. One missing picture empties the row: it holds all its shots or none.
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
    // The files go first, since a folder can be removed only when empty. This also happens after a
    // failed run.
    for (const std::string& path : paths)
        std::remove(path.c_str());
    std::remove(folder);
    return ran;
}

} // namespace mirelo
