// Scenes 3 and 4 (the credits tunnel and the spike star) and the 8 x 8 font, run
// through the real precalculation on the test backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/font8x8.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/credits_tunnel_local.h"
#include "scenes/scenes.h"
#include "scenes/spike_star_local.h"
#include "shell/shell.h"

using namespace mirelo;

namespace {

std::uint32_t raw_position(int position) { return std::uint32_t(position >> 8) | std::uint32_t(position & 255) << 16; }

int cubes_of(const std::string& word)
{
    int cubes = 0;
    for (char c : word)
        for (int r = 0; r < 8; ++r)
            cubes += __builtin_popcount(font_glyph(c)[r]);
    return cubes;
}

const std::vector<std::string> credit_words = {"CODE->", "TOVIK", "QUILLOPEX", "MUSIC->", "BRENDLIX", "TAVOROSK"};

struct Snapshot {
    float anim_time;
    int live_sparks;
};

class ScenesPart1b : public ::testing::Test {
protected:
    static inline TestBackend* backend = nullptr;
    static inline Snapshot after_warm_up = {};

    static void SetUpTestSuite()
    {
        backend = &test_backend_install();
        ASSERT_TRUE(start_up());
        precalculate();
        after_warm_up.anim_time = anim_time;
        for (const Spark& s : Sparks)
            after_warm_up.live_sparks += s.life > 0.0f;
    }

    void SetUp() override
    {
        backend->position_of = nullptr;
        backend->on_lock = nullptr;
        backend->ms_per_present = 0;
        backend->ticks_ms = 0;
        credits_word_index = credits_text_offset = 0;
        credits_vertex_count = tunnel_vertex_count;     // as the initialisation leaves them
        credits_face_count = tunnel_face_count;
        first_face = 0;
        screen_centre_x = 160;
    }

    // The n-th music read (one per frame in these scenes) gives positions[n]; the last repeats.
    void play(std::vector<int> positions)
    {
        backend->position_of = [positions](long read) {
            return raw_position(positions[std::size_t(read) < positions.size() ? std::size_t(read)
                                                                                : positions.size() - 1]);
        };
        start_music(nullptr, 0);
    }
};

// ---------------------------------------------------------------- font

TEST_F(ScenesPart1b, CreditGlyphsAreTheListedOnes)
{
    const struct { char c; std::uint8_t rows[8]; } listed[] = {
        {'-', {0x00, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x00}}, {'>', {0x00, 0x20, 0x10, 0x08, 0x04, 0x08, 0x10, 0x20}},
        {'A', {0x78, 0x44, 0x42, 0x7F, 0x41, 0x41, 0x41, 0x00}}, {'B', {0x7E, 0x41, 0x41, 0x7E, 0x41, 0x41, 0x7E, 0x00}},
        {'C', {0x7F, 0x41, 0x40, 0x40, 0x40, 0x41, 0x7F, 0x00}}, {'D', {0x7C, 0x42, 0x41, 0x41, 0x41, 0x41, 0x7E, 0x00}},
        {'E', {0x7F, 0x40, 0x40, 0x7C, 0x40, 0x40, 0x7F, 0x00}}, {'I', {0x7F, 0x08, 0x08, 0x08, 0x08, 0x08, 0x7F, 0x00}},
        {'K', {0x41, 0x42, 0x44, 0x78, 0x44, 0x42, 0x41, 0x00}}, {'L', {0x40, 0x40, 0x40, 0x40, 0x40, 0x41, 0x7F, 0x00}},
        {'M', {0x63, 0x55, 0x49, 0x41, 0x41, 0x41, 0x41, 0x00}}, {'N', {0x61, 0x51, 0x49, 0x45, 0x43, 0x41, 0x41, 0x00}},
        {'O', {0x7F, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7F, 0x00}}, {'P', {0x7F, 0x41, 0x41, 0x7F, 0x40, 0x40, 0x40, 0x00}},
        {'Q', {0x7F, 0x41, 0x41, 0x41, 0x45, 0x42, 0x7D, 0x00}}, {'R', {0x7F, 0x41, 0x41, 0x7E, 0x41, 0x41, 0x41, 0x00}},
        {'S', {0x7F, 0x41, 0x40, 0x7F, 0x01, 0x41, 0x7F, 0x00}}, {'T', {0x7F, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00}},
        {'U', {0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7F, 0x00}}, {'V', {0x41, 0x41, 0x41, 0x41, 0x22, 0x14, 0x08, 0x00}},
        {'X', {0x41, 0x41, 0x22, 0x1C, 0x22, 0x41, 0x41, 0x00}},
    };
    for (const auto& g : listed)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(font_glyph(g.c)[r], g.rows[r]) << "'" << g.c << "' row " << r;
}

TEST_F(ScenesPart1b, EveryPrintableCodeHasItsOwnGlyph)
{
    // Codes 33 .. 129 all draw something, and no two codes share a picture.
    for (int a = font_first_code + 1; a < font_first_code + font_glyph_count; ++a) {
        int lit = 0;
        for (int r = 0; r < 8; ++r)
            lit += __builtin_popcount(font_glyph(a)[r]);
        EXPECT_GT(lit, 0) << "code " << a;
        for (int b = a + 1; b < font_first_code + font_glyph_count; ++b)
            EXPECT_NE(std::memcmp(font_glyph(a), font_glyph(b), 8), 0) << "codes " << a << " and " << b;
    }
    EXPECT_EQ(std::memcmp(font_glyph(10), font_glyph(' '), 8), 0);    // out of range: the blank
}

// ---------------------------------------------------------------- scene 3

TEST_F(ScenesPart1b, CreditWordsHaveOneCubePerLitPixelAndStayCentred)
{
    for (const std::string& word : credit_words) {
        build_credits_word();
        const int cubes = cubes_of(word);
        EXPECT_EQ(credits_vertex_count, tunnel_vertex_count + 8 * cubes) << word;
        EXPECT_EQ(credits_face_count, tunnel_face_count + 12 * cubes) << word;

        // Character c of a word of L is centred at (c - (L - 0.5) / 2) * 1300.
        if (word == "CODE->") {
            // Row 0 of 'C' is 7F: seven cubes in columns 1 .. 7, 140 apart, the first
            // at -3575 + (1 - 3.5) * 140 = -3925, corners 90 either side.
            for (int cube = 0; cube < 7; ++cube) {
                const MeshVertex& corner0 = CreditsBaseVertices[tunnel_vertex_count + 8 * cube];   // (-18, 18, 18)
                const MeshVertex& corner1 = CreditsBaseVertices[tunnel_vertex_count + 8 * cube + 1];   // (18, 18, 18)
                EXPECT_EQ(corner0.x, -4015 + 140 * cube);
                EXPECT_EQ(corner1.x, -3835 + 140 * cube);
                EXPECT_EQ(corner0.y, 108 - 630);
                EXPECT_EQ(corner0.z, 216);
            }
            // The last cube is '>' row 7 (0x20, column 2) round 2925 + (2 - 3.5) * 140 = 2715.
            const MeshVertex* last = &CreditsBaseVertices[credits_vertex_count - 8];
            EXPECT_EQ(last[0].x, 2715 - 90);
            EXPECT_EQ(last[1].x, 2715 + 90);
            EXPECT_EQ(last[2].y, -108 + 630);
        }
    }
    build_credits_word();   // past the last word: only the tunnel is left
    EXPECT_EQ(credits_vertex_count, tunnel_vertex_count);
    EXPECT_EQ(credits_face_count, tunnel_face_count);
    EXPECT_EQ(credits_text_offset, 43);
}

TEST_F(ScenesPart1b, CameraKeysRunInFiveFlights)
{
    // The run lengths 551, 1686, 108, 400, 2501 come from adding float steps.
    const struct { int index; float pos_y, z_offset, target_z; } boundaries[] = {
        {0, -130.0f, 0.0f, 1500.0f},        // run 1: flight in
        {550, -130.0f, 44000.0f, 1500.0f},
        {551, -130.0f, 44000.0f, 1500.0f},  // run 2: sway, u = 0
        {2237, -530.0f, 44000.0f, 1500.0f}, // run 3: the turn, u = 0
        {2345, -130.0f, 44000.0f, -1500.0f},// run 4: flight back
        {2744, -130.0f, 12080.0f, -1500.0f},
        {2745, -130.0f, 12000.0f, -1500.0f},// run 5: sway again
    };
    for (const auto& b : boundaries) {
        const CameraKey& key = CameraKeys[b.index];
        EXPECT_NEAR(key.pos_y, b.pos_y, 1e-3) << "key " << b.index;
        EXPECT_EQ(key.z_offset, b.z_offset) << "key " << b.index;
        EXPECT_NEAR(key.target_z, b.target_z, 1e-3) << "key " << b.index;
    }
    EXPECT_NE(CameraKeys[552].pos_y, -130.0f);                    // the sway has begun
    EXPECT_NEAR(CameraKeys[2344].target_z, 1500 * std::cos(3.14159265358979 * 107 * 2.8 / 300), 0.5);
    EXPECT_EQ(CameraKeys[5245].z_offset, 12000.0f);
    EXPECT_NE(CameraKeys[5245].pos_x, 0.0f);
}

TEST_F(ScenesPart1b, CreditsPastTheirEndDrawOneFrameAtTheFirstKeyAndPresentNothing)
{
    play({65535});
    std::memset(WorkFrame, 0x55, sizeof WorkFrame);
    const int presents = backend->presents;
    credits_tunnel_run();
    EXPECT_EQ(backend->presents, presents);
    // SceneTime 0: the first key, the camera at (0, -26, 0) looking at (0, -26, 300), no roll.
    EXPECT_NEAR(view_position.x, 0.0f, 1e-4);
    EXPECT_NEAR(view_position.y, -26.0f, 1e-4);
    EXPECT_NEAR(view_position.z, 0.0f, 1e-4);
    EXPECT_NEAR(view_target.y, -26.0f, 1e-4);
    EXPECT_NEAR(view_target.z, 300.0f, 1e-3);
    EXPECT_EQ(view_angle_x, 0.0f);
    EXPECT_EQ(view_angle_y, 0.0f);
    EXPECT_EQ(view_angle_z, 0.0f);
    // One frame was drawn: the frame was cleared and the lit tunnel mouth drawn into it.
    int marker = 0, lit = 0;
    for (Pixel p : WorkFrame) {
        marker += p == 0x55555555u;
        lit += (p & 0xFFFFFF) != 0;
    }
    EXPECT_EQ(marker, 0);
    EXPECT_GT(lit, frame_pixels / 2);
    EXPECT_EQ(first_face, tunnel_face_count);   // left for the timeline to reset
    EXPECT_EQ(credits_stage, 6);
}

TEST_F(ScenesPart1b, CreditStagesChangeJustPastTheirPositions)
{
    // One frame per position; each word comes on the first frame past its threshold.
    const std::vector<int> positions = {768, 895, 896, 1119, 1120, 1375, 1376, 1858, 1859,
                                        2047, 2048, 2111, 2112, 2143, 2144, 2175, 2176};
    const int stages[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 6, 6};
    struct Seen { int stage, vertices, fade_state; };
    std::vector<Seen> seen;
    backend->on_lock = [&](TestBackend&) { seen.push_back({credits_stage, credits_vertex_count, fade_ramp_state}); };
    play(positions);
    credits_tunnel_run();

    ASSERT_EQ(seen.size(), positions.size() - 1);   // the frame past 2175 is not presented
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].stage, stages[i]) << "position " << positions[i];
        const int word_cubes = stages[i] == 0 ? 0 : cubes_of(credit_words[std::size_t(stages[i] - 1)]);
        EXPECT_EQ(seen[i].vertices, tunnel_vertex_count + 8 * word_cubes) << "position " << positions[i];
        EXPECT_EQ(seen[i].fade_state, positions[i] > 2143 ? 0 : -1) << "position " << positions[i];
    }
}

TEST_F(ScenesPart1b, CreditsOutlastingTheKeysHoldTheLastKey)
{
    // The second frame comes 70 s after the first: SceneTime * 1.78 is far past 5245.
    backend->ms_per_present = 70000;
    play({768, 768, 65535});
    credits_tunnel_run();
    const CameraKey& last = CameraKeys[camera_key_count - 1];
    EXPECT_NEAR(view_target.x, 0.2 * last.target_x, 1e-3);
    EXPECT_NEAR(view_target.y, 0.2 * last.target_y, 1e-3);
    EXPECT_NEAR(view_target.z, 0.2 * last.target_z, 1e-3);
    EXPECT_NEAR(view_position.x, 0.2 * last.pos_x, 1e-3);
}

// ---------------------------------------------------------------- scene 4

TEST_F(ScenesPart1b, WarmUpLeavesTheSparksFlowing)
{
    EXPECT_EQ(after_warm_up.anim_time, 30.0f);
    EXPECT_GT(after_warm_up.live_sparks, 1000);
}

TEST_F(ScenesPart1b, SparkBornAtItsTargetIsDrawnOnceAndDies)
{
    clear_frame(0);
    spawn_spark(0, 100, 100, -500, 100, 100, -480, 255, 100, 0);
    const Spark& s = Sparks[0];
    for (float v : {s.x, s.y, s.z, s.vx, s.vy, s.vz, s.decay, s.life})
        EXPECT_TRUE(std::isfinite(v));
    draw_spark(0);
    EXPECT_EQ(WorkFrame[100 * 320 + 100], 0xFF6400u);      // full
    EXPECT_EQ(WorkFrame[99 * 320 + 100], 0x7F3200u);       // half above, below, left and right
    EXPECT_EQ(WorkFrame[100 * 320 + 101], 0x7F3200u);
    EXPECT_EQ(WorkFrame[101 * 320 + 99], 0x3F1900u);       // quarter on the diagonals
    EXPECT_LE(s.life, 0.0f);
    EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(s.z));

    clear_frame(0);
    draw_spark(0);                                          // dead: nothing
    for (Pixel p : WorkFrame)
        ASSERT_EQ(p, 0u);

    // Two sparks on one spot add up per byte and saturate.
    for (int twice = 0; twice < 2; ++twice) {
        spawn_spark(0, 100, 100, -500, 100, 100, -480, 255, 100, 0);
        draw_spark(0);
    }
    EXPECT_EQ(WorkFrame[100 * 320 + 100], 0xFFC800u);
    EXPECT_EQ(WorkFrame[100 * 320 + 99], 0xFE6400u);
}

TEST_F(ScenesPart1b, SparksOffTheDrawableAreaMoveAndAgeUndrawn)
{
    // From x = 0 (not drawable) one pixel right per frame: undrawn on the first frame,
    // drawn from x = 1 on, and gone after |dx| + |dy| = 10 frames.
    clear_frame(0);
    spawn_spark(1, 0, 50, 0, 10, 50, 0, 255, 100, 0);
    draw_spark(1);
    for (Pixel p : WorkFrame)
        ASSERT_EQ(p, 0u);
    EXPECT_EQ(Sparks[1].x, 1.0f - 160.0f);
    EXPECT_NEAR(Sparks[1].life, 255.0f - 25.5f, 1e-3);
    for (int frame = 1; frame < 10; ++frame)
        draw_spark(1);
    EXPECT_NE(WorkFrame[50 * 320 + 1], 0u);
    EXPECT_NEAR(Sparks[1].life, 0.0f, 1e-3);

    // Behind the depth plane: not drawn either.
    clear_frame(0);
    ZBuffer[60 * 320 + 60] = 100 << 16;
    spawn_spark(2, 60, 60, 99, 70, 60, 99, 255, 100, 0);
    draw_spark(2);
    EXPECT_EQ(WorkFrame[60 * 320 + 60], 0u);
}

TEST_F(ScenesPart1b, StarPastItsEndDrawsExactlyOneFrame)
{
    play({65535});
    const int presents = backend->presents;
    spike_star_run();
    EXPECT_EQ(backend->presents, presents + 1);
    // SceneTime 0, so A = 0: the camera at (0, 0, 1850) looking at (400, 300, 600), no roll.
    EXPECT_NEAR(view_position.x, 0.0f, 1e-3);
    EXPECT_NEAR(view_position.z, 1850.0f, 1e-3);
    EXPECT_NEAR(view_target.x, 400.0f, 1e-3);
    EXPECT_NEAR(view_target.y, 300.0f, 1e-3);
    EXPECT_NEAR(view_target.z, 600.0f, 1e-3);
    EXPECT_EQ(view_angle_z, 0.0f);
}

TEST_F(ScenesPart1b, SparkStreamsDryUpFromTheLastSpawnPosition)
{
    // One frame before 2816 spawns; from 2816 on nothing respawns, and 45 frames outlast
    // the longest spark (39 frames). The frame past 2911 is the last.
    std::vector<int> positions = {2815};
    positions.insert(positions.end(), 45, 2816);
    positions.push_back(2912);
    std::vector<int> live;
    backend->on_lock = [&](TestBackend&) {
        int n = 0;
        for (const Spark& s : Sparks)
            n += s.life > 0.0f;
        live.push_back(n);
    };
    play(positions);
    spike_star_run();
    ASSERT_EQ(live.size(), positions.size());
    EXPECT_GT(live[0], 0);
    for (std::size_t i = 1; i < live.size(); ++i)
        EXPECT_LE(live[i], live[i - 1]) << "frame " << i;
    EXPECT_EQ(live.back(), 0);
}

} // namespace
