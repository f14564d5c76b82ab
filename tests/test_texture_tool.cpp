// mirelo-tool textures: the exported files hold the program's own buffers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/texture_scripts.h"
#include "texture/texture.h"

namespace mirelo {
namespace {

std::vector<std::uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's header chunk; 0, 0 when the file is not a PNG.
std::pair<int, int> png_size(const std::string& path)
{
    const std::vector<std::uint8_t> b = read_file(path);
    if (b.size() < 24 || std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return {0, 0};
    auto be32 = [&](int at) { return int(b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
    return {be32(16), be32(20)};
}

// The build passes the tool's path; MIRELO_TOOL may point at another build's.
std::string tool_path()
{
    if (const char* tool = std::getenv("MIRELO_TOOL"))
        return tool;
    return MIRELO_TOOL_PATH;
}

int run_tool(const std::string& arguments)
{
    const std::string command = tool_path() + " " + arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TextureTool, ExportsTheProgramsBuffers)
{
    char folder[] = "/tmp/mirelo-textures-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(run_tool(std::string("textures ") + folder), 0);

    struct { const char* name; int width, height; } const images[] = {
        {"DissolveMap", 320, 200}, {"FlareMap", 256, 256}, {"LightTable", 256, 256}, {"BlendTable", 256, 256},
    };
    for (const auto& image : images) {
        const std::string base = std::string(folder) + "/" + image.name;
        EXPECT_EQ(read_file(base + ".bgrx").size(), std::size_t(image.width * image.height * 4)) << image.name;
        EXPECT_EQ(png_size(base + ".png"), std::make_pair(image.width, image.height)) << image.name;
    }
    EXPECT_GT(png_size(std::string(folder) + "/textures.png").first, 0);

    // The dissolve map depends only on its script and size, the tables on nothing:
    // the same buffers made here must match the files byte for byte.
    init_texture_tables();
    set_texture_size(320, 200);
    static Pixel map[64000];
    run_texture_script(DissolveMapScript, map);
    const std::vector<std::uint8_t> dissolve = read_file(std::string(folder) + "/DissolveMap.bgrx");
    ASSERT_EQ(dissolve.size(), sizeof map);
    EXPECT_EQ(std::memcmp(dissolve.data(), map, sizeof map), 0);
    const std::vector<std::uint8_t> light = read_file(std::string(folder) + "/LightTable.bgrx");
    ASSERT_EQ(light.size(), std::size_t(65536 * 4));
    for (int i = 0; i < 65536; ++i) {
        const std::uint8_t grey[4] = {LightTable[i], LightTable[i], LightTable[i], 0};
        ASSERT_EQ(std::memcmp(&light[i * 4], grey, 4), 0) << i;
    }

    std::system((std::string("rm -rf ") + folder).c_str());
}

TEST(TextureTool, RefusesAMissingFolderArgument)
{
    EXPECT_EQ(run_tool("textures"), 2);
    EXPECT_EQ(run_tool("textures /proc/no-such-place/x"), 1);
}

} // namespace
} // namespace mirelo
