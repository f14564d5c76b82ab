// mirelo-tool digests OUT: one line "name size hash" for every generated image, patch
// sample and module image and for every storyboard capture, so that a change of any
// byte the program makes shows up by name (tests/golden/digests.txt holds the lines
// of the committed program; a test compares them).
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/modules.h"
#include "data/patches.h"
#include "synth/synth.h"
#include "tool.h"
#include "tool_images.h"
#include "tool_story.h"

namespace mirelo {

namespace {

// 64-bit FNV-1a: enough to tell a changed byte, and any reader can recompute it.
std::uint64_t digest_bytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

void add_line(std::string& lines, const std::string& name, const void* data, std::size_t size)
{
    char line[256];
    std::snprintf(line, sizeof line, "%s %zu %016" PRIx64 "\n", name.c_str(), size, digest_bytes(data, size));
    lines += line;
}

void add_samples(std::string& lines, const char* prefix, const std::uint8_t (*patches)[patch_size], int count)
{
    for (int p = 0; p < count; ++p) {
        render_patch(patches[p]);
        char name[32];
        std::snprintf(name, sizeof name, "sample/%s-%02d", prefix, p + 1);
        add_line(lines, name, MixBuffer, std::size_t(patch_length(patches[p])) * sizeof MixBuffer[0]);
    }
}

// What a process that has only run the precalculation holds: the images and the
// finished modules, then the patches rendered again from a fresh synthesizer, as
// mirelo-tool samples renders them.
bool precalculated_lines(std::string& lines)
{
    if (!tool_precalculate())
        return false;
    for (const ExportedImage& image : exported_images())
        add_line(lines, std::string("texture/") + image.name, image.pixels, image_size(image));
    add_line(lines, "module/module1.xm", Module1Image, module1_image_size);
    add_line(lines, "module/module2.xm", Module2Image, module2_image_size);
    // The renderer's working storage is zero at program start and some patches read
    // what earlier ones left there.
    std::memset(ModulationBuffer, 0, sizeof ModulationBuffer);
    std::memset(OscillatorBuffer, 0, sizeof OscillatorBuffer);
    std::memset(MixBuffer, 0, sizeof MixBuffer);
    std::memset(EnvelopePoints, 0, sizeof EnvelopePoints);
    add_samples(lines, "m1", Module1Patches, module1_sample_count);
    add_samples(lines, "m2", Module2Patches, module2_sample_count);
    return true;
}

// The precalculation and the whole run each want a fresh process (the platform
// starts once per process), so the first runs in a child that sends its lines back.
bool precalculated_lines_from_child(std::string& lines)
{
    int channel[2];
    if (pipe(channel) != 0) {
        std::fprintf(stderr, "mirelo-tool: pipe: %s\n", std::strerror(errno));
        return false;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::fprintf(stderr, "mirelo-tool: fork: %s\n", std::strerror(errno));
        return false;
    }
    if (child == 0) {
        close(channel[0]);
        std::string own;
        const bool ok = precalculated_lines(own);
        std::size_t sent = 0;
        while (ok && sent < own.size()) {
            const ssize_t n = write(channel[1], own.data() + sent, own.size() - sent);
            if (n <= 0)
                _exit(1);
            sent += std::size_t(n);
        }
        std::fflush(nullptr);
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        lines.append(buffer, std::size_t(n));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fputs("mirelo-tool: the precalculation failed\n", stderr);
        return false;
    }
    return true;
}

bool story_lines(std::string& lines)
{
    std::vector<StoryRow> rows;
    if (!capture_story(rows))
        return false;
    for (const StoryRow& row : rows) {
        const StoryScene& scene = *row.scene;
        if (row.shots.empty()) {
            std::fprintf(stderr, "mirelo-tool: no captures of \"%s\"\n", story_title(scene).c_str());
            return false;
        }
        for (int k = 0; k < int(row.shots.size()); ++k) {
            char name[64];
            if (scene.module())
                std::snprintf(name, sizeof name, "storyboard/module%d@%d:%d", scene.module(), scene.order[k],
                              scene.row[k]);
            else
                std::snprintf(name, sizeof name, "storyboard/title-fade-%d", k);
            add_line(lines, name, row.shots[std::size_t(k)].bgrx.data(), row.shots[std::size_t(k)].bgrx.size());
        }
    }
    return true;
}

} // namespace

int tool_digests(int argc, char** argv)
{
    if (argc != 1 || (argv[0][0] == '-' && argv[0][1] != 0)) {
        std::fputs("usage: mirelo-tool digests OUT.txt (- for standard output)\n", stderr);
        return 2;
    }
    const bool to_stdout = !std::strcmp(argv[0], "-");
    // Fail before a minute of work when the file cannot be written.
    std::FILE* existing = to_stdout ? nullptr : std::fopen(argv[0], "rb");
    if (existing)
        std::fclose(existing);
    std::FILE* out = to_stdout ? stdout : std::fopen(argv[0], "ab");
    if (!out) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", argv[0]);
        return 1;
    }
    std::string lines;
    const bool ok = precalculated_lines_from_child(lines) && story_lines(lines);
    if (!to_stdout) {
        std::fclose(out);
        out = ok ? std::fopen(argv[0], "wb") : nullptr;
        if (ok && !out) {
            std::fprintf(stderr, "mirelo-tool: cannot write %s\n", argv[0]);
            return 1;
        }
    }
    if (!ok) {
        if (!to_stdout && !existing)
            std::remove(argv[0]);
        return 1;
    }
    const bool written = std::fwrite(lines.data(), 1, lines.size(), out) == lines.size();
    if ((!to_stdout && std::fclose(out) != 0) || !written || (to_stdout && std::fflush(out) != 0)) {
        std::fprintf(stderr, "mirelo-tool: writing %s failed\n", argv[0]);
        return 1;
    }
    return 0;
}

} // namespace mirelo
