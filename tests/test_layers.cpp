// Dependencies only downward: every include of src/ checked against the layer table
// in the README's layout section, so the rule cannot break without this failing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Layers {
    std::map<std::string, int> of_folder;   // folder under src/ -> layer
    std::set<std::string> entry_points;     // "src/shell/main.cpp": above every layer
};

// The rows "| N | `src/FOLDER` | ... |" of the README's "## Layout" section, and the
// files its line on entry points names.
Layers read_layer_table(const std::string& readme)
{
    std::ifstream in(readme);
    Layers layers;
    bool in_layout = false, in_entries = false;
    const std::regex row(R"(^\|\s*(\d+)\s*\|\s*`src/([a-z0-9_]+)`\s*\|)");
    const std::regex path(R"(`(src/[^`]+\.cpp)`)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0)
            in_layout = line == "## Layout";
        std::smatch m;
        if (in_layout && std::regex_search(line, m, row))
            layers.of_folder[m[2]] = std::stoi(m[1]);
        in_entries = in_layout && (line.find("entry points") != std::string::npos || (in_entries && !line.empty()));
        for (auto it = std::sregex_iterator(line.begin(), line.end(), path); in_entries && it != std::sregex_iterator();
             ++it)
            layers.entry_points.insert((*it)[1]);
    }
    return layers;
}

// "folder/file.h:line includes other/x.h" for every include that is not of its own
// folder or a lower layer; folders missing from the table are named too.
std::string upward_includes(const fs::path& src, const Layers& layers)
{
    std::ostringstream faults;
    const std::regex include(R"(^\s*#\s*include\s*"([a-z0-9_]+)/[^"]+")");
    for (const fs::directory_entry& folder : fs::directory_iterator(src)) {
        if (!folder.is_directory())
            continue;
        const std::string name = folder.path().filename().string();
        const auto own = layers.of_folder.find(name);
        if (own == layers.of_folder.end()) {
            faults << "src/" << name << " has no row in the README's layer table\n";
            continue;
        }
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path())) {
            const std::string ext = file.path().extension().string();
            const std::string shown = fs::relative(file.path(), src.parent_path()).string();
            if (!file.is_regular_file() || (ext != ".h" && ext != ".cpp") || layers.entry_points.count(shown))
                continue;
            std::ifstream in(file.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include) || m[1] == name)
                    continue;
                const auto other = layers.of_folder.find(m[1]);
                if (other == layers.of_folder.end() || other->second >= own->second)
                    faults << shown << ":" << number << " (layer " << own->second << ") includes " << m[1] << "/ ("
                           << (other == layers.of_folder.end() ? "no layer" : "layer " + std::to_string(other->second))
                           << ")\n";
            }
        }
    }
    return faults.str();
}

TEST(Layers, EveryIncludeGoesToItsOwnFolderOrALowerLayer)
{
    const fs::path source = MIRELO_SOURCE_DIR;
    const Layers layers = read_layer_table((source / "README.md").string());
    ASSERT_GE(layers.of_folder.size(), 9u) << "the README's layout section has lost its layer table";
    EXPECT_TRUE(layers.entry_points.count("src/shell/main.cpp")) << "the README names no entry points";
    EXPECT_EQ(upward_includes(source / "src", layers), "");
}

// The check itself, on a small tree: an upward include, a sideways one, an unknown
// folder and an unlisted folder are named; downward and own-folder includes, and an
// entry point's, pass.
TEST(Layers, TheCheckNamesWhatBreaksTheRule)
{
    const fs::path root = fs::path(testing::TempDir()) / ("layers_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("src/low/low.h", "#include \"low/other.h\"\n");
    write("src/mid/mid.cpp", "#include \"low/low.h\"\n#include <vector>\n#include \"mid/mid.h\"\n");
    write("src/mid/up.cpp", "#include \"low/low.h\"\n  #include \"high/high.h\"\n");
    write("src/mid/side.cpp", "#include \"twin/twin.h\"\n#include \"nowhere/x.h\"\n");
    write("src/twin/twin.h", "");
    write("src/high/high.h", "#include \"mid/mid.h\"\n");
    write("src/extra/extra.h", "");
    write("src/low/main.cpp", "#include \"high/high.h\"\n");
    const Layers layers = {{{"low", 0}, {"mid", 1}, {"twin", 1}, {"high", 2}}, {"src/low/main.cpp"}};
    const std::string faults = upward_includes(root / "src", layers);
    fs::remove_all(root);
    for (const char* expected : {"src/mid/up.cpp:2 (layer 1) includes high/ (layer 2)",
                                 "src/mid/side.cpp:1 (layer 1) includes twin/ (layer 1)",
                                 "src/mid/side.cpp:2 (layer 1) includes nowhere/ (no layer)",
                                 "src/extra has no row in the README's layer table"})
        EXPECT_NE(faults.find(expected), std::string::npos) << expected << "\nin:\n" << faults;
    EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 4) << faults;
}

} // namespace
