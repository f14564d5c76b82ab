// mirelo-tool's commands, one file each (tool_*.cpp). Each takes the arguments after
// its name and returns the exit status: 0 done, 1 failed (reason on stderr), 2 bad usage.
#pragma once

namespace mirelo {

int tool_modules(int argc, char** argv);      // modules DIR
int tool_samples(int argc, char** argv);      // samples DIR
int tool_textures(int argc, char** argv);     // textures DIR
int tool_frame(int argc, char** argv);        // frame --module 1|2 --at ORDER:ROW OUT.png
int tool_storyboard(int argc, char** argv);   // storyboard OUT.png
int tool_digests(int argc, char** argv);      // digests OUT.txt
int tool_icon(int argc, char** argv);         // icon OUT.png

} // namespace mirelo

namespace mirelo {

// Starts the headless platform with no sinks and runs the program's start-up and
// precalculation, so that every buffer holds what the program makes. False with
// the reason on stderr. Call once per process.
bool tool_precalculate();

} // namespace mirelo
