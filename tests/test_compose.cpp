// The song sources are written by the compose scripts: run on a copy of each
// committed source, a script must give it back byte for byte, so that the
// patterns committed are the patterns the scripts make (nobody edited one
// without the other).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A fresh folder under the system's temporary folder, removed at the end.
struct Scratch {
    fs::path dir;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "mirelo-compose-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    }
    ~Scratch()
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }
};

TEST(Compose, ScriptsWriteTheCommittedSources)
{
    const fs::path root = MIRELO_SOURCE_DIR;
    Scratch scratch;
    ASSERT_FALSE(scratch.dir.empty());
    for (const char* song : {"module1", "module2"}) {
        const fs::path source = root / "src/data/music" / (std::string(song) + ".xmt");
        const fs::path copy = scratch.dir / (std::string(song) + ".xmt");
        fs::copy_file(source, copy);
        // The paths are ours (the source tree and a folder mkdtemp made), quoted whole.
        const std::string command = "python3 '" + (root / "tools/compose" / (std::string(song) + ".py")).string() +
                                    "' '" + copy.string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(read(copy) == read(source)) << song << ".xmt differs from what tools/compose/" << song
                                                << ".py writes: run the script and commit its output";
    }
}

} // namespace
