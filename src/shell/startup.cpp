// The program's entry and only driver: start-up, the precalculation in its fixed
// order, the timeline of both parts and the closing fade.
#include <cstring>
#include <vector>

#include "data/modules.h"
#include "data/patches.h"
#include "data/texture_scripts.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "synth/synth.h"
#include "texture/texture.h"

namespace mirelo {

void clear_screen()
{
    ScreenLock lock;
    LockResult result = display_lock(&lock);
    if (result == LockResult::surface_lost)
        display_restore();
    if (result != LockResult::ok)
        return;
    std::memset(lock.pixels, 0, std::size_t(lock.height) * std::size_t(lock.pitch));
    display_unlock();
}

void wait_vertical_blank()
{
    display_wait_vertical_blank();
}

void start_music(const std::uint8_t* image, std::uint32_t size)
{
    // No result is checked: a module that cannot play reads 65535 and the timeline runs through.
    music_init();
    music_set_volume(music_volume);
    music_load(image, size);
    music_start();
    music_play();
}

namespace {

void display_failure()
{
    display_close();
    show_message_box("DirectDraw Init FAILED");
    window_destroy();
}

} // namespace

bool start_up()
{
    window_create();
    if (!cpu_has_mmx()) {
        show_message_box("MMX Not Found !");
        window_destroy();
        return false;
    }
    mmx_present = 1;
    if (!display_open()) {
        display_failure();
        return false;
    }
    // 24 bits is always tried first; the presenter writes either.
    if (display_set_mode(24)) {
        screen_bpp = 24;
    } else if (display_set_mode(32)) {
        screen_bpp = 32;
    } else {
        display_failure();
        return false;
    }
    if (!display_create_surface()) {
        display_failure();
        return false;
    }
    clear_screen();
    build_presenter_tables();
    return true;
}

// ---------------------------------------------------------------- the precalculation
// Each step that makes something also keeps the window alive and steps the count-down.

void generate_texture(const std::int16_t* script, Pixel* destination)
{
    if (quit_requested)
        return;
    run_texture_script(script, destination);
    dispatch_pending_messages();
    show_loading_count();
}

void synthesize_module_samples(const std::uint32_t* offsets, std::uint8_t* image,
                               const std::uint8_t* patches, int count)
{
    for (int p = 0; p < count; ++p) {
        const std::uint8_t* patch = patches + p * patch_size;
        const int length = patch_length(patch);
        // After a quit the loop still runs to its end, so the count-down finishes at
        // once; the slots then hold whatever MixBuffer held and are never played.
        if (quit_requested == 0)
            render_patch(patch);
        encode_sample_slot(length);
        std::uint8_t* slot = image + offsets[p];
        for (int j = 0; j <= length; ++j) {
            const auto word = static_cast<std::uint16_t>(MixBuffer[j]);
            slot[2 * j] = static_cast<std::uint8_t>(word);
            slot[2 * j + 1] = static_cast<std::uint8_t>(word >> 8);
        }
        dispatch_pending_messages();
        show_loading_count();
    }
}

namespace {

// The dissolve's keys: one script over the whole frame.
void build_dissolve_map()
{
    set_texture_size(frame_width, frame_height);
    generate_texture(DissolveMapScript, DissolveMap);
}

} // namespace

void precalculate()
{
    // This order fixes the pseudo-random sequence every generator consumes and the
    // order of the count-down steps: 35 patches, then 33 textures.
    synthesize_module_samples(Module1SampleOffsets, Module1Image, &Module1Patches[0][0], module1_sample_count);
    synthesize_module_samples(Module2SampleOffsets, Module2Image, &Module2Patches[0][0], module2_sample_count);
    if (quit_requested)
        return;
    build_flare_map();
    init_texture_tables();
    set_render_target(WorkTarget);
    build_sphere_object();

    panel_init();
    build_dissolve_map();
    build_end_pictures();
    polar_plasma_init();
    glow_sprites_init();
    blob_sea_init();
    credits_tunnel_init();
    column_init();
    spike_star_init();
    chain_init();
    lanterns_init();
    fan_tunnel_init();
    gear_room_init();
    bouncing_balls_init();
    tube_init();
    finale_init();

    // The spike star settles its sparks before it is first seen; nothing plays yet,
    // so the music reads 65535 and SceneTime 0 throughout.
    presentation_suppressed = 1;
    for (int i = 0; i < 30; ++i)
        spike_star_run();
    presentation_suppressed = 0;

    clear_frame(0);
    fill_history_frame(0);
    timer_enabled = 1;
}

namespace {

void play_first_part()
{
    start_music(Module1Image, std::uint32_t(module1_image_size));

    set_render_target(SceneTarget);
    wait_for_music(glow_sprites_cue.start, glow_sprites_cue.near_limit);
    glow_sprites_run();
    set_render_target(WorkTarget);

    wait_for_music(panel_cue.start, panel_cue.near_limit);
    panel_run();

    screen_centre_x = 160;          // the panel leaves the projection centre moved
    wait_for_music(credits_tunnel_cue.start, credits_tunnel_cue.near_limit);
    credits_tunnel_run();

    first_face = 0;                 // the credits leave first_face moved
    wait_for_music(spike_star_cue.start, spike_star_cue.near_limit);
    spike_star_run();

    wait_for_music(chain_cue.start, chain_cue.near_limit);
    chain_run();

    wait_for_music(column_cue.start, column_cue.near_limit);
    column_run();
}

void between_the_parts()
{
    music_free();
    end_of_part_one();
    std::memcpy(HistoryFrame, WorkFrame, sizeof HistoryFrame);
    if (!quit_requested)
        for (int i = 0; i < 150; ++i)
            wait_vertical_blank();       // the title picture stays on the screen
    if (!quit_requested)
        start_music(Module2Image, std::uint32_t(module2_image_size));
}

void play_second_part()
{
    wait_for_music(lanterns_cue.start, lanterns_cue.near_limit);
    lanterns_run();
    wait_for_music(fan_tunnel_cue.start, fan_tunnel_cue.near_limit);
    fan_tunnel_run();
    wait_for_music(gear_room_cue.start, gear_room_cue.near_limit);
    gear_room_run();
    wait_for_music(bouncing_balls_cue.start, bouncing_balls_cue.near_limit);
    bouncing_balls_run();
    wait_for_music(blob_sea_cue.start, blob_sea_cue.near_limit);
    blob_sea_run();
    wait_for_music(tube_cue.start, tube_cue.near_limit);
    tube_run();
    wait_for_music(polar_plasma_cue.start, polar_plasma_cue.near_limit);
    polar_plasma_run();
    wait_for_music(finale_cue.start, finale_cue.near_limit);
    finale_run();
}

void fade_from_white()
{
    // Grey levels 255, 250, ..., 0: 52 frames.
    while (true) {
        clear_frame(0);
        wait_vertical_blank();
        present_frame(0, 1);
        fade_colour -= 0x050505;
        if (std::int32_t(fade_colour) < 0 || quit_requested)
            break;
    }
}

} // namespace

// ---------------------------------------------------------------- rounds of a looped show
// The scenes, the frames, the view and the generators' buffers all carry their state
// from one scene into the next, as in a single show; a second round must start from
// exactly what the precalculation left. The linker gathers every global of the core
// into two sections (cmake/core_state.ld); they are saved once, after the
// precalculation, and put back before each further round.

#if MIRELO_CORE_SECTIONS
extern "C" {
extern char mirelo_core_data_start[], mirelo_core_data_stop[];
extern char mirelo_core_bss_start[], mirelo_core_bss_stop[];
}
#else
// Built without the linker script: a looped show plays one round, as rounds could not start alike.
char* const mirelo_core_data_start = nullptr;
char* const mirelo_core_data_stop = nullptr;
char* const mirelo_core_bss_start = nullptr;
char* const mirelo_core_bss_stop = nullptr;
#endif

namespace {

std::vector<char> SavedCoreState;   // the two sections, one after the other; allocated once

// A plain byte loop the address sanitizer leaves alone: the sections hold the
// guard zones it puts between globals, which a checked copy would report.
__attribute__((no_sanitize("address"))) void copy_bytes(char* to, const char* from, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

std::size_t section_size(const char* start, const char* stop) { return start && stop ? std::size_t(stop - start) : 0; }

bool save_core_state()
{
    std::size_t data = section_size(mirelo_core_data_start, mirelo_core_data_stop);
    std::size_t bss = section_size(mirelo_core_bss_start, mirelo_core_bss_stop);
    if (bss == 0)
        return false;
    SavedCoreState.resize(data + bss);
    copy_bytes(SavedCoreState.data(), mirelo_core_data_start, data);
    copy_bytes(SavedCoreState.data() + data, mirelo_core_bss_start, bss);
    return true;
}

// What the viewer chose with the keys stays chosen; quit_requested is 0 whenever a
// round starts. SavedCoreState's own storage is on the heap, outside the sections.
void restore_core_state()
{
    const std::int32_t volume = music_volume, blend = blend_enabled;
    const std::uint8_t halftone = halftone_enabled;
    std::size_t data = section_size(mirelo_core_data_start, mirelo_core_data_stop);
    std::size_t bss = section_size(mirelo_core_bss_start, mirelo_core_bss_stop);
    copy_bytes(mirelo_core_data_start, SavedCoreState.data(), data);
    copy_bytes(mirelo_core_bss_start, SavedCoreState.data() + data, bss);
    music_volume = volume, blend_enabled = blend, halftone_enabled = halftone;
}

} // namespace

int run_demo()
{
    // The original ended with 0 after its message box; a failure that says so lets
    // scripts and desktop launchers tell the program did not start.
    if (!start_up())
        return 1;
    precalculate();
    if (quit_requested)
        return 0;
    const bool looping = loop_show && save_core_state();
    for (;;) {
        clear_screen();                 // removes the count-down
        play_first_part();
        between_the_parts();
        play_second_part();             // entered after a quit too: every wait and scene returns at once
        if (!quit_requested)
            music_free();
        fade_colour = 0xFFFFFF;
        if (quit_requested)
            return 0;
        fade_from_white();
        if (!looping || quit_requested)
            return 0;
        restore_core_state();
    }
}

} // namespace mirelo
