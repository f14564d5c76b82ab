// The song sources are written by the compose scripts: run on a copy of each
// committed source, a script must give it back byte for byte, so that the
// patterns committed are the patterns the scripts make (nobody edited one
// without the other).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program found on PATH with these arguments (no shell), returning its exit
// status, or -1 when it could not be started or did not exit.
int run(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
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
        const fs::path script = root / "tools/compose" / (std::string(song) + ".py");
        ASSERT_EQ(run({"python3", script.string(), copy.string()}), 0) << "python3 " << script << " " << copy;
        EXPECT_TRUE(read(copy) == read(source)) << song << ".xmt differs from what tools/compose/" << song
                                                << ".py writes: run the script and commit its output";
    }
}

} // namespace
