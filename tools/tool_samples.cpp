// mirelo-tool samples DIR: every patch as the program renders it, one WAV each.
#include <cstdio>

#include "data/patches.h"
#include "platform/files.h"
#include "synth/synth.h"
#include "tool.h"

namespace mirelo {

namespace {

bool export_set(const char* dir, const char* prefix, const std::uint8_t (*patches)[patch_size], int count)
{
    for (int p = 0; p < count; ++p) {
        render_patch(patches[p]);
        char path[1024];
        std::snprintf(path, sizeof path, "%s/%s-%02d.wav", dir, prefix, p + 1);
        if (!write_wav16(path, MixBuffer, patch_length(patches[p]), 1, 44100))
            return false;
    }
    return true;
}

} // namespace

int tool_samples(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("usage: mirelo-tool samples DIR\n", stderr);
        return 2;
    }
    if (!prepare_output_folder(argv[0]))
        return 1;
    // The program's order, through the same buffers: patches that read stale
    // modulation slots sound as they do in the program only this way.
    if (!export_set(argv[0], "m1", Module1Patches, module1_sample_count) ||
        !export_set(argv[0], "m2", Module2Patches, module2_sample_count))
        return 1;
    return 0;
}

} // namespace mirelo
