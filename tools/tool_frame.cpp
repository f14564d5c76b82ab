// mirelo-tool frame --module 1|2 --at ORDER:ROW OUT.png: runs the program headless,
// precalculation and timeline, up to that music position and writes the 800 x 600
// screen as it is shown there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tool.h"
#include "tool_run.h"

namespace mirelo {

namespace {

const char frame_usage[] = "usage: mirelo-tool frame --module 1|2 --at ORDER:ROW OUT.png\n";

// "12:34" with order and row 0 .. 255; false for anything else.
bool parse_position(const char* text, int* position)
{
    char* end = nullptr;
    const long order = std::strtol(text, &end, 10);
    if (end == text || *end != ':' || order < 0 || order > 255)
        return false;
    const char* row_text = end + 1;
    const long row = std::strtol(row_text, &end, 10);
    if (end == row_text || *end != '\0' || row < 0 || row > 255)
        return false;
    *position = int(order) * 256 + int(row);
    return true;
}

} // namespace

int tool_frame(int argc, char** argv)
{
    int module = 0, position = -1;
    const char* out = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--module") && i + 1 < argc) {
            ++i;
            module = !std::strcmp(argv[i], "1") ? 1 : !std::strcmp(argv[i], "2") ? 2 : -1;
        } else if (!std::strcmp(argv[i], "--at") && i + 1 < argc) {
            if (!parse_position(argv[++i], &position))
                position = -2;
        } else if (argv[i][0] != '-' && !out) {
            out = argv[i];
        } else {
            module = -1;
        }
    }
    if (module < 1 || position < 0 || !out) {
        std::fputs(frame_usage, stderr);
        return 2;
    }

    ToolCapture capture = {module, position, out, false};
    if (!run_with_captures(&capture, 1))
        return 1;
    if (!capture.written) {
        std::fprintf(stderr, "mirelo-tool: module %d never reached %d:%d while frames were shown\n", module,
                     position >> 8, position & 255);
        return 1;
    }
    return 0;
}

} // namespace mirelo
