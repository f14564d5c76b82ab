// The entry: reads the command line (ours; the original had none), starts the
// platform and plays the demo. With no arguments it plays full screen.
#include <getopt.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <string>
#include <utility>

#include "data/modules.h"
#include "platform/platform.h"
#include "scenes/scenes.h"
#include "shell/shell.h"

namespace {

// Goes to stdout for --help and to stderr after each message of usage_error. The ranges and
// defaults in it are plain text, so a changed limit in main's option checks has to be changed here
// by hand too.
const char usage[] =
    "usage: mirelo [options]\n"
    "  --window            play in a resizable window instead of full screen\n"
    "  --scale N           a window of N times the picture (the largest that fits by default)\n"
    "  --screen            the whole 800 x 600 screen fitted, not the picture at a whole factor\n"
    "  --loop              play the show again and again until Escape (prepared once)\n"
    "  --list              the scenes with their start positions and times\n"
    "  --stats             at exit: presents, intervals over 20 ms and the worst (window)\n"
    "  --audio-device NAME play through that sound device (SDL_AUDIODRIVER picks the driver)\n"
    "  --list-audio-devices  the sound devices there are to choose from\n"
    "  --depth 24|32       32: use the 32-bit screen even where 24 bits is offered\n"
    "  --fps N             frames per second: paced presents in the window (default 60;\n"
    "                      0 = unpaced), sampled frames headless\n"
    "  --headless          render without a screen or sound device, on a simulated clock\n"
    "  --frames DIR        write every frame as DIR/000000.png ... (implies --headless)\n"
    "  --overwrite         --frames may replace the frames already in DIR\n"
    "  --audio FILE.wav    write the music as heard (implies --headless)\n"
    "  --video FILE        write pictures and sound as one H.264 + AAC video, .mp4 or .mkv\n"
    "                      (implies --headless; needs ffmpeg)\n"
    "  --video-size picture|screen  the 640 x 400 picture scaled (default) or the 800 x 600 screen\n"
    "  --video-scale N     the picture times N, 1..8 (default 3: 1920 x 1200)\n"
    "  --from MARK         start at MARK: M:ORDER:ROW (module 1 or 2, e.g. 2:11:0),\n"
    "                      scene:N (1..14) or seconds since the start; what comes before\n"
    "                      runs unseen and unheard on a simulated clock\n"
    "  --to MARK           end at MARK\n"
    "  --press KEY@SECONDS press escape, m, z, plus or minus at that time (implies --headless;\n"
    "                      repeatable)\n"
    "  --quiet             no progress line while writing\n"
    "  -h, --help          this text\n"
    "  --version           the version\n"
    "keys: Escape ends, M toggles frame blending, Z the halftone output,\n"
    "      keypad + and - change the music volume; in the window player also\n"
    "      Space or P pause, F11 or Alt+Enter full screen, F12 a screenshot, F1 or H the keys\n";

// Returns 2 so that main can report and leave in a single return statement. The format must be a
// literal with at most one %s; a message without one simply ignores the empty default of what.
int usage_error(const char* format, const char* what = "")
{
    std::fputs("mirelo: ", stderr);
    std::fprintf(stderr, format, what);
    std::fputc('\n', stderr);
    std::fputs(usage, stderr);
    return 2;
}

// Accepts text only if all of it is one decimal number from low to high. On failure *value keeps
// what it held.
bool parse_int(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise reject
    // a good number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // end == text catches text without digits, *end catches a tail as in "12x". The range is
    // tested while v is still a long, before the narrowing to int.
    if (end == text || *end != '\0' || errno || v < low || v > high)
        return false;
    *value = int(v);
    return true;
}

// Unlike parse_int, this writes *seconds even when it returns false, so a caller may use the value
// only after true.
bool parse_seconds(const char* text, double* seconds)
{
    char* end = nullptr;
    *seconds = std::strtod(text, &end);
    // strtod also reads "nan" and "inf": the first fails the >= 0 comparison, the second the upper
    // bound.
    return end != text && *end == '\0' && *seconds >= 0 && *seconds < 1e6;
}

bool parse_press(const char* text, mirelo::ScriptedPress* press)
{
    const char* at = std::strchr(text, '@');
    if (!at)
        return false;
    struct { const char* name; int key; } const keys[] = {
        {"escape", mirelo::key_escape}, {"m", mirelo::key_m}, {"z", mirelo::key_z},
        {"plus", mirelo::key_pad_plus}, {"minus", mirelo::key_pad_minus},
    };
    // 0 stands for no name matched, so a key code of 0 could not be used in the table.
    press->key = 0;
    // The name in text ends at '@' and not at a terminator, so the lengths are compared first.
    // Otherwise "esc@1" would match "escape" on its first three characters.
    for (const auto& k : keys)
        if (std::strlen(k.name) == std::size_t(at - text) && !std::strncmp(text, k.name, std::size_t(at - text)))
            press->key = k.key;
    return press->key != 0 && parse_seconds(at + 1, &press->seconds);
}

// The seconds of the show at which each scene starts (the count-down included),
// measured headless at 60 fps; only --list shows them.
constexpr double scene_start_seconds[mirelo::scene_count] = {
    1.13, 11.75, 13.60, 58.83, 79.13, 94.98, 117.93, 152.30, 178.45, 198.32, 216.40, 231.20, 243.93, 257.48,
};

// M:ORDER:ROW, scene:N or seconds.
bool parse_mark(const char* text, mirelo::ShowMark* mark)
{
    int module = 0, order = 0, row = 0, scene = 0;
    char tail = 0;
    // The trailing %c makes sscanf return 2 for "scene:3x", so exactly 1 means that nothing
    // follows the number.
    if (std::sscanf(text, "scene:%d%c", &scene, &tail) == 1) {
        if (scene < 1 || scene > mirelo::scene_count)
            return false;
        // A scene mark is turned into its cue's module and start here, so later checks meet only
        // music and seconds marks.
        const mirelo::SceneCue& cue = mirelo::SceneCues[scene - 1];
        *mark = {mirelo::ShowMark::music, 0, cue.module, cue.start};
        return true;
    }
    // Any other text with a colon must be a full M:ORDER:ROW. A malformed "scene:x" also lands
    // here and fails, as it yields no three numbers.
    if (std::strchr(text, ':')) {
        // Order and row are held to a byte each so that they pack as music_position() does: 2:11:0
        // becomes module 2, position 11 * 256 + 0 = 2816.
        if (std::sscanf(text, "%d:%d:%d%c", &module, &order, &row, &tail) != 3 || module < 1 || module > 2 ||
            order < 0 || order > 255 || row < 0 || row > 255)
            return false;
        *mark = {mirelo::ShowMark::music, 0, module, order * 256 + row};
        return true;
    }
    double seconds = 0;
    if (!parse_seconds(text, &seconds))
        return false;
    *mark = {mirelo::ShowMark::seconds, seconds, 0, 0};
    return true;
}

// True when a is known to come after b (marks of different kinds cannot be compared).
bool mark_after(const mirelo::ShowMark& a, const mirelo::ShowMark& b)
{
    if (a.kind == mirelo::ShowMark::seconds && b.kind == mirelo::ShowMark::seconds)
        return a.at_seconds > b.at_seconds;
    // A position is at most 255 * 256 + 255 = 65535, so the module always outweighs it: 2:0:0
    // gives 131072, just above 1:255:255 with 131071. Equal marks give false.
    if (a.kind == mirelo::ShowMark::music && b.kind == mirelo::ShowMark::music)
        return a.module * 65536 + a.position > b.module * 65536 + b.position;
    // Marks of different kinds pass, so main refuses only a pair it can prove to be out of order.
    return true;
}

// The show's simulated length, measured: the count-down lasts one frame a step (68
// steps), the timeline 291.4 s at every rate. Only the progress line uses it.
constexpr int count_down_steps = 68;
// mark_within_show also builds its limit for seconds marks on this value, so changing it changes
// which marks are accepted.
constexpr double timeline_seconds = 291.4;

// getopt_long returns these through the same int as 'h', ':' and '?', so they start at 1000, clear
// of every character code.
enum LongOnly : int {
    opt_window = 1000, opt_depth, opt_fps, opt_headless, opt_frames, opt_overwrite, opt_audio, opt_from, opt_to,
    opt_press, opt_quiet, opt_version, opt_video, opt_video_size, opt_video_scale,
    opt_scale, opt_screen, opt_loop, opt_list, opt_stats, opt_audio_device, opt_list_audio_devices,
};

// The orders a module's song plays: the XM header's song length (offset 64, 16 bits).
int song_length(const std::uint8_t* image) { return image[64] | image[65] << 8; }

// False, with the message printed, when mark lies past the show's end.
bool mark_within_show(const char* option, const mirelo::ShowMark& mark)
{
    // 68 / 60 + 291.4 is about 292.5 s. A mark exactly at the end is refused as well, since
    // nothing would be left to play.
    const double show_seconds = double(count_down_steps) / 60 + timeline_seconds;
    if (mark.kind == mirelo::ShowMark::seconds && mark.at_seconds >= show_seconds) {
        std::fprintf(stderr, "mirelo: %s %.1f lies past the show's end at %.1f s\n", option, mark.at_seconds, show_seconds);
        return false;
    }
    if (mark.kind == mirelo::ShowMark::music) {
        // The header holds a count while orders are numbered from 0: a song of 20 orders takes 19
        // and refuses 20. Only the order is compared, not the row.
        int orders = song_length(mark.module == 1 ? mirelo::Module1Image : mirelo::Module2Image);
        if (mark.position / 256 >= orders) {
            std::fprintf(stderr, "mirelo: %s %d:%d:%d lies past the end of module %d, which has orders 0 to %d\n",
                         option, mark.module, mark.position / 256, mark.position % 256, mark.module, orders - 1);
            return false;
        }
    }
    // A mark of kind none, meaning the option was not given, reaches this point untested.
    return true;
}

// --list: where each scene starts, as --from and --to take it, and when.
void print_scene_list()
{
    // The cues' titles begin in capitals for the storyboard's rows; a list line does not.
    for (int n = 0; n < mirelo::scene_count; ++n) {
        const mirelo::SceneCue& cue = mirelo::SceneCues[n];
        // The zero-padded position can be given back to --from or --to, because parse_mark reads
        // it with %d, which is decimal even after leading zeros. The cast keeps a negative char
        // from reaching tolower, and cue.title + 1 needs a title of at least one character.
        std::printf("scene:%-3d %d:%02d:%03d  %6.1f s  %c%s\n", n + 1, cue.module, cue.start / 256, cue.start % 256,
                    scene_start_seconds[n], std::tolower(static_cast<unsigned char>(cue.title[0])), cue.title + 1);
    }
}

} // namespace

// Exit values are 2 for a usage error, 1 for a failed start, output or device listing, 128 plus
// the number after a signal, and otherwise what run_demo returns. Checks that involve several
// options wait until the loop has read them all, so the order on the command line does not matter
// to them.
int main(int argc, char** argv)
{
    // A null third field makes getopt_long return the fourth, and the zero row ends the table.
    // Unique abbreviations such as --head are accepted too, so a new option can make a shortened
    // one ambiguous.
    static const option long_options[] = {
        {"window", no_argument, nullptr, opt_window},
        {"depth", required_argument, nullptr, opt_depth},
        {"fps", required_argument, nullptr, opt_fps},
        {"headless", no_argument, nullptr, opt_headless},
        {"frames", required_argument, nullptr, opt_frames},
        {"overwrite", no_argument, nullptr, opt_overwrite},
        {"audio", required_argument, nullptr, opt_audio},
        {"from", required_argument, nullptr, opt_from},
        {"to", required_argument, nullptr, opt_to},
        {"press", required_argument, nullptr, opt_press},
        {"quiet", no_argument, nullptr, opt_quiet},
        {"video", required_argument, nullptr, opt_video},
        {"video-size", required_argument, nullptr, opt_video_size},
        {"video-scale", required_argument, nullptr, opt_video_scale},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, opt_version},
        {"scale", required_argument, nullptr, opt_scale},
        {"screen", no_argument, nullptr, opt_screen},
        {"loop", no_argument, nullptr, opt_loop},
        {"list", no_argument, nullptr, opt_list},
        {"stats", no_argument, nullptr, opt_stats},
        {"audio-device", required_argument, nullptr, opt_audio_device},
        {"list-audio-devices", no_argument, nullptr, opt_list_audio_devices},
        {nullptr, 0, nullptr, 0},
    };
    mirelo::PlatformOptions options;
    opterr = 0;   // our own messages, each followed by the usage
    for (;;) {
        // Taken before the call because getopt_long moves optind on; the two error cases at the
        // bottom use it to name the option.
        const int previous = optind;
        // The leading ':' makes a missing value come back as ':' instead of '?', which gives it a
        // message of its own.
        const int c = getopt_long(argc, argv, ":h", long_options, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'h':
            std::fputs(usage, stdout);
            return 0;
        case opt_version:
            std::puts("mirelo " MIRELO_VERSION);
            return 0;
        case opt_window:
            options.windowed = true;
            break;
        case opt_headless:
            options.headless = true;
            break;
        case opt_depth: {
            int depth = 0;
            // The range alone would let 25 to 31 through, hence the two comparisons.
            if (!parse_int(optarg, 24, 32, &depth) || (depth != 24 && depth != 32))
                return usage_error("--depth takes 24 or 32, not '%s'", optarg);
            options.refuse_24_bits = depth == 32;
            break;
        }
        case opt_fps:
            if (!parse_int(optarg, 0, 1000, &options.fps))
                return usage_error("--fps takes a whole number from 0 to 1000, not '%s'", optarg);
            break;
        case opt_frames:
            options.frames_dir = optarg;
            options.headless = true;
            break;
        case opt_overwrite:
            options.overwrite = true;
            break;
        case opt_audio:
            options.audio_path = optarg;
            options.headless = true;
            break;
        case opt_from:
        case opt_to:
            if (!parse_mark(optarg, c == opt_from ? &options.from : &options.to))
                return usage_error("--from and --to take M:ORDER:ROW, scene:N (1..14) or seconds, not '%s'", optarg);
            break;
        case opt_press:
            // Tested before parse_press writes into the next slot, which would otherwise lie past
            // the array. The 64 in the message has to follow max_scripted_presses.
            if (options.press_count == mirelo::max_scripted_presses)
                return usage_error("at most 64 --press options");
            if (!parse_press(optarg, &options.presses[options.press_count]))
                return usage_error("--press takes KEY@SECONDS (escape, m, z, plus, minus), not '%s'", optarg);
            // Counted only once the press has parsed, so a half-filled slot is never included.
            ++options.press_count;
            options.headless = true;
            break;
        case opt_quiet:
            options.quiet = true;
            break;
        case opt_video:
            options.video_path = optarg;
            options.headless = true;
            if (!mirelo::video_container_known(optarg))
                return usage_error("--video makes .mp4 and .mkv files, not '%s'", optarg);
            break;
        case opt_video_size:
            // strcmp returns 0 on a match, so both being nonzero means the word is neither of the
            // two.
            if (std::strcmp(optarg, "picture") && std::strcmp(optarg, "screen"))
                return usage_error("--video-size takes picture or screen, not '%s'", optarg);
            options.video_screen = !std::strcmp(optarg, "screen");
            break;
        case opt_video_scale:
            if (!parse_int(optarg, 1, 8, &options.video_scale))
                return usage_error("--video-scale takes a whole number from 1 to 8, not '%s'", optarg);
            break;
        case opt_scale:
            if (!parse_int(optarg, 1, 1000, &options.scale))
                return usage_error("--scale takes a whole factor of 1 or more, not '%s'", optarg);
            options.windowed = true;
            break;
        case opt_screen:
            options.show_whole_screen = true;
            break;
        case opt_loop:
            // Kept outside options because run_demo reads it; the mark checks below read it too.
            mirelo::loop_show = true;
            break;
        case opt_list:
            print_scene_list();
            return 0;
        case opt_stats:
            options.stats = true;
            break;
        case opt_audio_device:
            options.audio_device = optarg;
            break;
        case opt_list_audio_devices:
            return mirelo::list_audio_devices() ? 0 : 1;
        case ':':
            return usage_error("%s needs a value", argv[previous]);
        default:
            return usage_error("unknown option '%s'", argv[previous]);
        }
    }
    // getopt_long moves plain arguments behind the options, so whatever remains here was not asked
    // for.
    if (optind < argc)
        return usage_error("unexpected argument '%s'", argv[optind]);
    if (options.headless && options.fps == 0)
        return usage_error("--fps 0 has no meaning without a screen: the simulated clock needs a rate");
    if (options.from.kind != mirelo::ShowMark::none && options.to.kind != mirelo::ShowMark::none &&
        !mark_after(options.to, options.from))
        return usage_error("--to must come after --from");
    // At 60 fps this is about 292.5 s, at 10 fps 6.8 + 291.4 = 298.2 s. With --fps 0 the division
    // is skipped and the field keeps its default.
    if (options.fps > 0)
        options.expected_seconds = double(count_down_steps) / options.fps + timeline_seconds;
    // A looped show goes on past the end: only its music marks must lie inside a round.
    for (const auto& [name, mark] : {std::pair{"--from", options.from}, std::pair{"--to", options.to}})
        if ((!mirelo::loop_show || mark.kind == mirelo::ShowMark::music) && !mark_within_show(name, mark))
            return usage_error("--from and --to take a mark inside the show (--list shows the scenes)");
    if (options.scale > 0 && !options.headless) {
        int largest = mirelo::largest_window_scale(options.show_whole_screen);
        // A result of 0 or less sets no limit, and the requested scale goes through.
        if (largest > 0 && options.scale > largest)
            return usage_error("--scale %s makes a window larger than the desktop", std::to_string(options.scale).c_str());
    }

    if (!mirelo::platform_start(options))
        return 1;
    // The status is held back until the platform has stopped, because a failed output or a signal
    // takes precedence over it.
    int status = mirelo::run_demo();
    mirelo::platform_stop();
    if (mirelo::platform_output_failed())
        return 1;
    // 0 means that no signal came. SIGINT, number 2, prints as INT and exits with 130, as shells
    // report it.
    if (int number = mirelo::platform_interrupting_signal()) {
        std::fprintf(stderr, "mirelo: interrupted by %s; what was written so far is complete\n", sigabbrev_np(number));
        return 128 + number;
    }
    return status;
}
