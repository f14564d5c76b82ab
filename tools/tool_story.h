// The storyboard's run: a few captures in every scene of one headless run of the
// whole program, shared by mirelo-tool storyboard (the sheet) and digests (a hash
// of every capture).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scenes/scenes.h"

namespace mirelo {

constexpr int shots_per_scene = 3;

struct StoryScene {
    const SceneCue* cue;                // nullptr: the title picture between the parts, made after the run
    int order[shots_per_scene], row[shots_per_scene];   // inside the cue's stretch of music
    // Said apart from cue, because a compile-time test of an object's address against
    // null is not constant when the undefined-behaviour sanitizer keeps null checks.
    bool title_picture = false;
    int module() const { return cue ? cue->module : 0; }
};

// "7  Lanterns around a wobbling sphere": the scene's number and its cue's title.
std::string story_title(const StoryScene& scene);

// The timeline's scenes in the order they play.
std::span<const StoryScene> story_scenes();

// A picture as B, G, R, X bytes.
struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgrx;
};

// The shots of one scene: the 800 x 600 screens captured at its positions, or for the
// title picture the three 320 x 200 fade-in frames. Empty when a capture was not
// written (the run ended before the position).
struct StoryRow {
    const StoryScene* scene;
    std::vector<Shot> shots;
};

// Runs the program once and fills one row per story scene. False, with the reason
// on stderr, when the run could not be made. Call once per process.
bool capture_story(std::vector<StoryRow>& rows);

} // namespace mirelo
