// mirelo-tool: exports what the program makes, for the people who carry the work on.
#include <cstdio>
#include <cstring>

#include "tool.h"

namespace {

// Printed whole in three cases: to stderr when the command is absent or unknown, to stdout when
// help is asked for. It is separate from the table in main, so a new command needs a line here as
// well as an entry there.
const char usage[] =
    "usage: mirelo-tool COMMAND ARGS\n"
    "       mirelo-tool --help | --version\n"
    "  modules DIR                           module1.xm and module2.xm as the program plays them\n"
    "  samples DIR                           one WAV per synthesizer patch (m1-01.wav ...)\n"
    "  textures DIR                          every generated image as NAME.png and NAME.bgrx\n"
    "  frame --module 1|2 --at ORDER:ROW OUT.png   the screen as shown at that music position\n"
    "  storyboard OUT.png                    a few labelled frames of every scene\n"
    "  digests OUT.txt                       name, size and hash of every image, sample, module\n"
    "                                        and storyboard capture (- for standard output)\n"
    "  icon OUT.png                          the desktop icon, made from the title\n";

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const char* command = argv[1];
    // Asked-for help goes to stdout with success, so `mirelo-tool --help | less` works.
    if (!std::strcmp(command, "--help") || !std::strcmp(command, "-h") || !std::strcmp(command, "help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (!std::strcmp(command, "--version") || !std::strcmp(command, "-V")) {
        // MIRELO_VERSION must expand to a string literal, since the compiler joins it to the text
        // before it.
        std::puts("mirelo-tool " MIRELO_VERSION);
        return 0;
    }
    struct { const char* name; int (*run)(int, char**); } const commands[] = {
        {"modules", mirelo::tool_modules},   {"samples", mirelo::tool_samples},
        {"textures", mirelo::tool_textures}, {"frame", mirelo::tool_frame},
        {"storyboard", mirelo::tool_storyboard}, {"digests", mirelo::tool_digests},
        {"icon", mirelo::tool_icon},
    };
    // The program's name and the command are dropped, so `mirelo-tool icon a.png` (argc 3) calls
    // tool_icon with argc 1 and a.png as argv[0]. What the command returns becomes the process's
    // exit status.
    for (const auto& c : commands)
        if (!std::strcmp(command, c.name))
            return c.run(argc - 2, argv + 2);
    std::fprintf(stderr, "mirelo-tool: unknown command '%s'\n%s", command, usage);
    return 2;
}
