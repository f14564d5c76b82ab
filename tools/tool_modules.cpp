// mirelo-tool modules DIR: module1.xm and module2.xm as the program hands them to
// the music library, that is after the precalculation has written the samples.
#include <cstdio>
#include <string>

#include "data/modules.h"
#include "platform/files.h"
#include "tool.h"

namespace mirelo {
namespace {

bool write_file(const std::string& path, const std::uint8_t* bytes, std::size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "mirelo-tool: cannot write %s\n", path.c_str());
        return false;
    }
    bool ok = std::fwrite(bytes, 1, size, f) == size;
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "mirelo-tool: writing %s failed\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int tool_modules(int argc, char** argv)
{
    if (argc != 1) {
        std::fputs("usage: mirelo-tool modules DIR\n", stderr);
        return 2;
    }
    std::string folder = argv[0];
    if (!prepare_output_folder(folder.c_str()))
        return 1;
    // Without a precalculation the images still play, only with silent samples:
    // better than nothing for someone checking the patterns.
    if (!tool_precalculate())
        std::fputs("mirelo-tool: the precalculation did not run; writing the modules as embedded, "
                   "with empty samples\n", stderr);
    if (!write_file(folder + "/module1.xm", Module1Image, module1_image_size)
        || !write_file(folder + "/module2.xm", Module2Image, module2_image_size))
        return 1;
    return 0;
}

} // namespace mirelo
