// The entry: reads the command line (ours; the original had none), starts the
// platform and plays the demo. With no arguments it plays full screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

namespace {

const char usage[] =
    "usage: mirelo [options]\n"
    "  --window            play in a resizable window instead of full screen\n"
    "  --depth 24|32       32: use the 32-bit screen even where 24 bits is offered\n"
    "  --fps N             presented frames per second (default 60; 0 = unpaced)\n"
    "  --headless          render without a screen or sound device, on a simulated clock\n"
    "  --frames DIR        write every frame as DIR/000000.png ... (implies --headless)\n"
    "  --audio FILE.wav    write the music as heard (implies --headless)\n"
    "  --press KEY@SECONDS press escape, m, z, plus or minus at that time (implies --headless;\n"
    "                      repeatable)\n"
    "  --help              this text\n"
    "  --version           the version\n"
    "keys: Escape ends, M toggles frame blending, Z the halftone output,\n"
    "      keypad + and - change the music volume\n";

int usage_error(const char* format, const char* what)
{
    std::fputs("mirelo: ", stderr);
    std::fprintf(stderr, format, what);
    std::fputc('\n', stderr);
    std::fputs(usage, stderr);
    return 2;
}

bool parse_int(const char* text, int low, int high, int* value)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high)
        return false;
    *value = int(v);
    return true;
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
    press->key = 0;
    for (const auto& k : keys)
        if (std::strlen(k.name) == std::size_t(at - text) && !std::strncmp(text, k.name, std::size_t(at - text)))
            press->key = k.key;
    char* end = nullptr;
    press->seconds = std::strtod(at + 1, &end);
    return press->key != 0 && end != at + 1 && *end == '\0' && press->seconds >= 0 && press->seconds < 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    mirelo::PlatformOptions options;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (!std::strcmp(arg, "--help")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (!std::strcmp(arg, "--version")) {
            std::puts("mirelo " MIRELO_VERSION);
            return 0;
        } else if (!std::strcmp(arg, "--window")) {
            options.windowed = true;
        } else if (!std::strcmp(arg, "--headless")) {
            options.headless = true;
        } else if (!std::strcmp(arg, "--depth")) {
            const char* v = value();
            int depth = 0;
            if (!v || !parse_int(v, 24, 32, &depth) || (depth != 24 && depth != 32))
                return usage_error("--depth takes 24 or 32", "");
            options.refuse_24_bits = depth == 32;
        } else if (!std::strcmp(arg, "--fps")) {
            const char* v = value();
            if (!v || !parse_int(v, 0, 1000, &options.fps))
                return usage_error("--fps takes a whole number from 0 to 1000", "");
        } else if (!std::strcmp(arg, "--frames")) {
            if (!(options.frames_dir = value()))
                return usage_error("--frames takes a folder", "");
            options.headless = true;
        } else if (!std::strcmp(arg, "--audio")) {
            if (!(options.audio_path = value()))
                return usage_error("--audio takes a file name", "");
            options.headless = true;
        } else if (!std::strcmp(arg, "--press")) {
            const char* v = value();
            if (options.press_count == mirelo::max_scripted_presses)
                return usage_error("at most 64 --press options", "");
            if (!v || !parse_press(v, &options.presses[options.press_count]))
                return usage_error("--press takes KEY@SECONDS (escape, m, z, plus, minus), not '%s'", v ? v : "");
            ++options.press_count;
            options.headless = true;
        } else {
            return usage_error("unknown option '%s'", arg);
        }
    }
    if (options.headless && options.fps == 0)
        return usage_error("--fps 0 has no meaning without a screen: the simulated clock needs a rate", "");

    if (!mirelo::platform_start(options))
        return 1;
    int status = mirelo::run_demo();
    mirelo::platform_stop();
    return status;
}
