// The headless run behind mirelo-tool frame and storyboard.
#include "tool_run.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/shell.h"

namespace mirelo {

namespace {

// Existence is not enough: one byte must be readable, so an empty file counts as not written.
bool file_written(const char* path)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const bool any = std::fgetc(file) != EOF;
    std::fclose(file);
    return any;
}

} // namespace

bool run_with_captures(ToolCapture* captures, int count)
{
    if (count < 1 || count > max_captures) {
        std::fprintf(stderr, "mirelo-tool: %d captures, at most %d\n", count, max_captures);
        return false;
    }
    PlatformOptions options;
    options.headless = true;
    options.quit_after_captures = true;
    options.capture_count = count;
    for (int i = 0; i < count; ++i) {
        // Fail before minutes of work, and leave no stale picture to be taken for this run's.
        std::FILE* probe = std::fopen(captures[i].path, "wb");
        if (!probe) {
            std::fprintf(stderr, "mirelo-tool: cannot write %s\n", captures[i].path);
            return false;
        }
        std::fclose(probe);
        std::remove(captures[i].path);
        // A length equal to the array's size is refused too, because the terminating zero needs a
        // place; the strcpy below relies on this check.
        if (std::strlen(captures[i].path) >= sizeof options.captures[i].path) {
            std::fprintf(stderr, "mirelo-tool: path too long: %s\n", captures[i].path);
            return false;
        }
        options.captures[i].module = captures[i].module;
        options.captures[i].position = captures[i].position;
        std::strcpy(options.captures[i].path, captures[i].path);
    }
    if (!platform_start(options))
        return false;
    run_demo();
    platform_stop();
    // Each path was removed before the start, so a file found now comes from this run. A position
    // that was never reached leaves written false while the function still returns true, so
    // callers must look at each capture's flag.
    for (int i = 0; i < count; ++i)
        captures[i].written = file_written(captures[i].path);
    return true;
}

} // namespace mirelo
