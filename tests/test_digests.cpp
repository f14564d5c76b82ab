// The program's output pinned: every image, sample, module and storyboard capture as
// the committed tests/golden/digests.txt records it. A change of any byte fails here
// with the names that changed; a change made on purpose regenerates the file
// (mirelo-tool digests tests/golden/digests.txt) in the same commit and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace mirelo {
namespace {

using Digests = std::map<std::string, std::string>;   // name -> "size hash"

Digests read_digests(const std::string& path)
{
    Digests digests;
    std::ifstream in(path);
    std::string name, size, hash;
    while (in >> name >> size >> hash)
        digests[name] = size + " " + hash;
    return digests;
}

std::string tool_path()
{
    if (const char* tool = std::getenv("MIRELO_TOOL"))
        return tool;
    return MIRELO_TOOL_PATH;
}

TEST(Digests, EveryOutputByteAsCommitted)
{
    char folder[] = "/tmp/mirelo-digests-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string made = std::string(folder) + "/digests.txt";
    const std::string command = tool_path() + " digests " + made + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const Digests expected = read_digests(std::string(MIRELO_SOURCE_DIR) + "/tests/golden/digests.txt");
    const Digests actual = read_digests(made);
    std::remove(made.c_str());
    std::remove(folder);
    ASSERT_GT(expected.size(), 100u) << "tests/golden/digests.txt is missing or cut short";

    std::ostringstream changed, missing, added;
    int differences = 0;
    for (const auto& [name, value] : expected) {
        const auto found = actual.find(name);
        if (found == actual.end())
            missing << " " << name, ++differences;
        else if (found->second != value)
            changed << " " << name, ++differences;
    }
    for (const auto& [name, value] : actual)
        if (!expected.count(name))
            added << " " << name, ++differences;
    EXPECT_EQ(differences, 0) << "changed:" << changed.str() << "\nmissing:" << missing.str()
                              << "\nnew:" << added.str()
                              << "\nIf intended: mirelo-tool digests tests/golden/digests.txt, and say why in the commit";
}

TEST(Digests, RefusesBadArguments)
{
    struct { const char* arguments; int status; } const cases[] = {
        {"digests", 2},
        {"digests a.txt b.txt", 2},
        {"digests --out", 2},
        {"digests /nonexistent-folder/digests.txt", 1},   // before any work is done
    };
    for (const auto& c : cases) {
        const std::string command = tool_path() + " " + c.arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.arguments;
    }
}

} // namespace
} // namespace mirelo
