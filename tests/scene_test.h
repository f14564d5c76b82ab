// What the scene tests share: the program's real precalculation once per test
// program (the scenes' textures and the generator's sequence depend on it), the
// music position scripted read by read, and a record of every presented frame,
// taken by the test's own capture().
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "shell/shell.h"

namespace mirelo {

template <typename Frame>
struct SceneTest : ::testing::Test {
    TestBackend* backend = nullptr;
    std::vector<int> positions;         // the music position of each read; the last one repeats
    std::vector<Frame> frames;          // what capture() took at each presented frame

    static void SetUpTestSuite()
    {
        test_backend_install();
        start_up();
        precalculate();
    }

    // Called at every presented frame, before the picture goes out.
    virtual Frame capture() = 0;

    void SetUp() override
    {
        backend = &test_backend_install();
        reset_run_state();
        start_up();
        timer_enabled = 1;
        blend_enabled = 0;              // the frames are the scene's own pictures
        first_face = 0;
        backend->position_of = [this](long read) {
            const int p = positions[std::min(std::size_t(read), positions.size() - 1)];
            return std::uint32_t(p >> 8) | std::uint32_t(p & 255) << 16;
        };
        backend->on_lock = [this](TestBackend&) { frames.push_back(capture()); };
    }

    void TearDown() override
    {
        music_free();
        reset_run_state();
    }

    // Runs the scene over the scripted positions, the clock moving ms_per_frame with
    // every presented frame, with the timeline's near limit for the scene.
    void play(void (*scene_run)(), std::vector<int> script, std::uint32_t ms_per_frame, int parameter)
    {
        positions = std::move(script);
        frames.clear();
        backend->ms_per_present = ms_per_frame;
        start_music(nullptr, 0);
        scene_parameter = parameter;
        scene_run();
    }
};

} // namespace mirelo
