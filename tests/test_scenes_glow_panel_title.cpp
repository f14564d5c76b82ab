// Scenes 1 and 2 and the end of the first part, driven frame by frame through the
// scripted test backend: the music position is scripted per frame, the clock stands
// still unless a test moves it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "data/end_pictures_data.h"
#include "data/title_bitmap.h"
#include "display/display.h"
#include "engine3d/engine3d.h"
#include "platform/test_backend.h"
#include "scenes/end_pictures.h"
#include "scenes/glow_sprites.h"
#include "scenes/panel.h"
#include "scenes/scenes.h"
#include "shell/shell.h"
#include "texture/texture.h"

using namespace mirelo;

namespace {

std::uint32_t raw_position(int order, int row) { return std::uint32_t(order) | std::uint32_t(row) << 16; }

std::uint8_t byte_of(Pixel p, int i) { return std::uint8_t(p >> (8 * i)); }

struct Scenes : ::testing::Test {
    TestBackend* backend = nullptr;

    void SetUp() override
    {
        backend = &test_backend_install();
        reset_run_state();
        ASSERT_TRUE(start_up());
        init_texture_tables();
        set_render_target(WorkTarget);
        timer_enabled = 1;
        backend->presents = 0;   // start_up's screen clear counts as one
    }

    void TearDown() override
    {
        reset_run_state();
        set_render_target(WorkTarget);
    }

    // The music plays and reads position(frame) at the n-th frame (each frame reads it once).
    void play_music(std::function<std::uint32_t(long)> position)
    {
        backend->position_of = std::move(position);
        start_music(nullptr, 0);
    }

    // Scene 1 as the timeline runs it: into the SceneFrame, back to the WorkFrame after.
    void run_glow_sprites()
    {
        set_render_target(SceneTarget);
        glow_sprites_run();
        set_render_target(WorkTarget);
    }
};

// The exact value of trunc(d * f) for the double f, as the extended-precision product
// sees it: d times the 53-bit mantissa fits 64 bits, and the division truncates.
int exact_truncated_product(int d, double f)
{
    int exponent;
    const double fraction = std::frexp(f, &exponent);               // f = fraction * 2^exponent
    const std::int64_t mantissa = std::int64_t(std::ldexp(fraction, 53));
    return int(std::int64_t(d) * mantissa / (std::int64_t(1) << (53 - exponent)));
}

} // namespace

// ---------------------------------------------------------------- scene 1

TEST_F(Scenes, ZoomMapMagnifiesAboutTheCentreAndKeepsEveryTapInside)
{
    glow_sprites_init();
    const double f = 0.8695652173913043;
    int min_x = 999, max_x = -1, min_y = 999, max_y = -1;
    for (int j = 0; j < frame_pixels; ++j) {
        const int out = frame_pixels - 1 - j, X = out % frame_width, Y = out / frame_width;
        const int offset = zoom_map[j];
        ASSERT_EQ(offset % 4, 0);
        const int sx = offset / 4 % frame_width, sy = offset / 4 / frame_width;
        ASSERT_EQ(sx, 160 + exact_truncated_product(X - 159, f)) << X << "," << Y;
        ASSERT_EQ(sy, 100 + exact_truncated_product(Y - 99, f)) << X << "," << Y;
        min_x = std::min(min_x, sx), max_x = std::max(max_x, sx);
        min_y = std::min(min_y, sy), max_y = std::max(max_y, sy);
        // The four taps: bytes offset - 6 .. offset + 1284 must lie in the frame.
        ASSERT_GE(offset - 1284, 0);
        ASSERT_LE(offset + 1281 + 3, frame_pixels * 4 - 1);
    }
    EXPECT_EQ(min_x, 22);
    EXPECT_EQ(max_x, 299);
    EXPECT_EQ(min_y, 14);
    EXPECT_EQ(max_y, 186);

    // 23 * f is 20.0 in double but just below 20 when exact: the truncation drops a unit.
    struct { int X, Y, sx, sy; } const cases[] = {
        {0, 0, 22, 14}, {319, 199, 299, 186}, {159, 99, 160, 100}, {182, 122, 179, 119}, {136, 76, 141, 81},
    };
    for (const auto& c : cases) {
        const int offset = zoom_map[frame_pixels - 1 - (c.Y * frame_width + c.X)];
        EXPECT_EQ(offset, 1280 * c.sy + 4 * c.sx) << c.X << "," << c.Y;
    }
}

TEST_F(Scenes, ParticlesLieNearTheCentreWhateverRanBefore)
{
    std::vector<std::int32_t> first;
    std::uint32_t state_after = 0;
    for (std::uint32_t before : {0u, 1u, 0xDEADBEEFu}) {
        random_seed(before);
        for (int i = 0; i < 17; ++i)
            random_next();
        glow_sprites_init();
        std::vector<std::int32_t> now;
        for (int i = 0; i < particle_count; ++i) {
            const int x = particle_x[i], y = particle_y[i];
            EXPECT_LE(std::sqrt(double((x - 159) * (x - 159) + (y - 101) * (y - 101))), 45.0) << i;
            EXPECT_TRUE(x >= 114 && x <= 204 && y >= 56 && y <= 146) << i;
            EXPECT_TRUE(particle_base_angle[i] >= 0 && particle_base_angle[i] < 360) << i;
            now.insert(now.end(), {x, y, particle_base_angle[i]});
        }
        if (first.empty()) {
            first = now;
            state_after = random_state;
        }
        EXPECT_EQ(now, first) << "seeded after " << before;
        EXPECT_EQ(random_state, state_after);   // the initialisations after it see the same sequence
    }
    // The first particle is the first pair of draws after the seed that falls in the circle.
    random_seed(50000);
    int x, y;
    do {
        x = random_next() % 320;
        y = random_next() % 200;
    } while ((x - 159) * (x - 159) + (y - 101) * (y - 101) > 45 * 45);
    EXPECT_EQ(particle_x[0], x);
    EXPECT_EQ(particle_y[0], y);
}

// The shown frame is the previous SceneFrame through the zoom: each output byte is the sum
// of quarters of four neighbouring bytes, taken across pixel boundaries so the channels
// rotate. The reference reads the table of channels per neighbour, then blurs.
TEST_F(Scenes, FeedbackRotatesTheChannelsOfThePreviousSceneFrame)
{
    glow_sprites_init();
    std::mt19937 random(11);
    for (Pixel& p : SceneFrame)
        p = random();
    const std::vector<Pixel> before(SceneFrame, SceneFrame + frame_pixels);

    enum { B, G, R, X };
    struct Tap { int dx, dy, channel; };
    // Per output byte B, G, R, X: the four source bytes of the sample (sx, sy).
    const Tap taps[4][4] = {
        {{-2, 0, R}, {1, 0, B}, {0, 1, G}, {-1, -1, B}},
        {{-2, 0, X}, {1, 0, G}, {0, 1, R}, {-1, -1, G}},
        {{-1, 0, B}, {1, 0, R}, {0, 1, X}, {-1, -1, R}},
        {{-1, 0, G}, {1, 0, X}, {1, 1, B}, {-1, -1, X}},
    };
    const double f = 0.8695652173913043;
    std::vector<Pixel> expected(frame_pixels);
    for (int Y = 0; Y < frame_height; ++Y)
        for (int Xo = 0; Xo < frame_width; ++Xo) {
            const int sx = 160 + exact_truncated_product(Xo - 159, f), sy = 100 + exact_truncated_product(Y - 99, f);
            Pixel v = 0;
            for (int b = 0; b < 4; ++b) {
                int sum = 0;
                for (const Tap& t : taps[b])
                    sum += byte_of(before[(sy + t.dy) * frame_width + sx + t.dx], t.channel) >> 2;
                v |= Pixel(sum) << (8 * b);
            }
            expected[Y * frame_width + Xo] = v;
        }
    blur_frame(1, expected.data());

    blend_enabled = 0;                  // the WorkFrame as drawn, not averaged with the last output
    play_music([](long) { return raw_position(2, 57); });
    run_glow_sprites();
    ASSERT_EQ(backend->presents, 1);
    for (int i = 0; i < frame_pixels; ++i)
        ASSERT_EQ(WorkFrame[i], expected[i]) << "pixel " << i % frame_width << "," << i / frame_width;
}

TEST_F(Scenes, SingleRedPixelFeedsBlueAndGreenNeighbours)
{
    glow_sprites_init();
    std::memset(SceneFrame, 0, sizeof SceneFrame);
    SceneFrame[100 * frame_width + 160] = 0x00FF0000;   // red at the centre sample
    blend_enabled = 0;
    play_music([](long) { return raw_position(2, 57); });
    run_glow_sprites();
    int blue = 0, green = 0;
    for (int i = 0; i < frame_pixels; ++i) {
        blue += byte_of(WorkFrame[i], 0);
        green += byte_of(WorkFrame[i], 1);
        if (WorkFrame[i] != 0) {   // only near the centre: the zoom moves it by a pixel or two, the blur a few more
            EXPECT_LE(std::abs(i % frame_width - 160), 8) << i;
            EXPECT_LE(std::abs(i / frame_width - 100), 8) << i;
        }
    }
    EXPECT_GT(blue, 0);
    EXPECT_GT(green, 0);
    // The fade of the first frame is 255: nothing survives in the SceneFrame, sprites included.
    for (Pixel p : SceneFrame)
        ASSERT_EQ(p, 0u);
}

TEST_F(Scenes, TrailFadeFallsByTwoAndReaches31InFrame113)
{
    glow_sprites_init();
    // After n frames trail_fade holds the fade that frame n + 1 subtracts.
    struct { int frames; int next_fade; } const cases[] = {{1, 253}, {111, 33}, {112, 31}, {150, 31}};
    for (const auto& c : cases) {
        backend->presents = 0;
        const int frames = c.frames;
        play_music([frames](long read) { return read + 1 < frames ? raw_position(0, 0) : raw_position(2, 56); });
        run_glow_sprites();
        music_free();
        EXPECT_EQ(backend->presents, c.frames);
        EXPECT_EQ(trail_fade, c.next_fade) << c.frames << " frames";
    }
}

// ---------------------------------------------------------------- scene 2

TEST_F(Scenes, PanelIsAClosedSlabWhoseTextureEndsAtColumn255)
{
    panel_init();
    // Turned a quarter about z: the slab's length (x -460 .. 460 before) runs along y.
    for (int n = 0; n < panel_vertex_count; ++n) {
        const MeshVertex& v = PanelVertices[n];
        EXPECT_LE(std::abs(v.x), 288) << n;
        EXPECT_LE(std::abs(v.y), 460) << n;
        EXPECT_LE(std::abs(v.z), 56) << n;
    }
    // The fifth cross-section point closes the loop on the first.
    for (int j = 0; j <= 16; ++j) {
        EXPECT_EQ(PanelVertices[4 * 17 + j].y, PanelVertices[j].y);
        EXPECT_EQ(PanelVertices[4 * 17 + j].z, PanelVertices[j].z);
    }
    // Texture A's last column is 255, not 256, which would wrap to column 0; B's is 63.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(PanelTexCoords[i * 17 + 16].v, 255);
        EXPECT_EQ(PanelTexCoords[i * 17 + 15].v, 240);
        EXPECT_EQ(PanelTexCoords[85 + i * 5 + 4].v, 63);
        EXPECT_EQ(PanelTexCoords[i * 17].u, panel_cross_section_u[i]);
    }
    // A's faces use vertices 0 .. 84 only, B's 85 .. 109 only.
    for (int f = 0; f < panel_face_count; ++f) {
        const MeshFace& face = PanelFaces[f];
        const bool on_a = f < 128;
        for (int index : {face.a, face.b, face.c})
            EXPECT_TRUE(on_a ? index < 85 : index >= 85 && index < 110) << f;
        EXPECT_EQ(PanelValues[f], face_value_of(on_a ? PanelTextureA : PanelTextureB)) << f;
    }
}

TEST_F(Scenes, PanelTakesTheLastPictureAndStartsHeadOnWithAQuarterRoll)
{
    panel_init();
    std::mt19937 random(5);
    for (Pixel& p : WorkFrame)
        p = random();
    const std::vector<Pixel> picture(WorkFrame, WorkFrame + frame_pixels);
    PanelTextureA[200 * 256] = PanelTextureB[255 * 256 + 255] = 0;

    blend_enabled = 0;
    play_music([](long) { return raw_position(3, 0); });
    panel_run();
    ASSERT_EQ(backend->presents, 1);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            const Pixel t = x < 256 ? PanelTextureA[y * 256 + x] : PanelTextureB[y * 256 + x - 256];
            ASSERT_EQ(t, picture[y * frame_width + x]) << x << "," << y;
        }
    EXPECT_EQ(PanelTextureB[64], 0u);                // columns 64 .. 255 of B are not written
    EXPECT_EQ(PanelTextureA[200 * 256], 0u);

    // SceneTime 0 (the clock stands still): camera at (0, 0, 422) looking at the origin.
    EXPECT_FLOAT_EQ(view_position.x, 0.0f);
    EXPECT_FLOAT_EQ(view_position.y, 0.0f);
    EXPECT_FLOAT_EQ(view_position.z, 422.0f);
    EXPECT_FLOAT_EQ(view_angle_y, 128.0f);
    EXPECT_FLOAT_EQ(view_angle_x, 0.0f);
    EXPECT_FLOAT_EQ(view_angle_z, -64.0f);
    EXPECT_EQ(screen_centre_x, 160);
    // Head on, the slab shows the picture upright and nearly full size: its middle is in the
    // middle (the slab's x = 0 is texture column 160), within a texel or two.
    bool found = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            found |= WorkFrame[100 * frame_width + 160] == PanelTextureA[(100 + dy) * 256 + 160 + dx];
    EXPECT_TRUE(found);
}

TEST_F(Scenes, PanelCameraRecedesAndMovesLeftAsTimeGoesOn)
{
    panel_init();
    backend->ms_per_present = 1000;   // SceneTime 45 a frame, t = 27
    play_music([](long read) { return read < 2 ? raw_position(2, 56) : raw_position(2, 63 + 1); });
    panel_run();
    ASSERT_EQ(backend->presents, 3);
    const double t = double(anim_time);
    EXPECT_NEAR(t, 2 * 45.0597 * 0.6, 0.1);
    EXPECT_EQ(screen_centre_x, truncate_to_int(160.0 - 7.0 * t));
    EXPECT_FLOAT_EQ(view_angle_z, float(5.0 * t - 64.0));
    const double distance = std::hypot(double(view_position.x), double(view_position.z));
    EXPECT_GT(distance, 422.0);
}

// ---------------------------------------------------------------- both scenes

TEST_F(Scenes, ScenesPastTheirEndDrawOneFrameAndNoneAfterAQuit)
{
    glow_sprites_init();
    panel_init();
    const struct { const char* name; bool glow; std::uint32_t position; } cases[] = {
        {"glow sprites at 2:57", true, raw_position(2, 57)},
        {"glow sprites with no music", true, 0xFFFFFFFFu},
        {"panel at 3:0", false, raw_position(3, 0)},
        {"panel with no music", false, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        for (int quit : {0, 1}) {
            backend->presents = 0;
            quit_requested = quit;
            const std::uint32_t position = c.position;
            play_music([position](long) { return position; });
            if (c.glow)
                run_glow_sprites();
            else
                panel_run();
            music_free();
            EXPECT_EQ(backend->presents, quit ? 0 : 1) << c.name << (quit ? ", quit" : "");
        }
}

// ---------------------------------------------------------------- end of the first part

TEST(EndPictures, ExpandBitmapGivesOnePixelPerBitMostSignificantFirst)
{
    const std::uint8_t bits[] = {0x80, 0x01, 0xA5, 0x00, 0xFF};
    Pixel pixels[41];
    pixels[40] = 0x12345678;
    expand_bitmap(bits, pixels, 5);
    const char* expected = "10000000" "00000001" "10100101" "00000000" "11111111";
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(pixels[i], expected[i] == '1' ? 0xFFFFFFFFu : 0u) << i;
    EXPECT_EQ(pixels[40], 0x12345678u);   // exactly byte_count * 8 written
}

TEST(EndPictures, TitleLetteringFillsTheBlockWithAMargin)
{
    Pixel mask[title_bitmap_width * title_bitmap_height];
    expand_bitmap(TitleBitmap, mask, title_bitmap_bytes);
    int left = title_bitmap_width, right = -1, top = title_bitmap_height, bottom = -1, set = 0;
    for (int y = 0; y < title_bitmap_height; ++y)
        for (int x = 0; x < title_bitmap_width; ++x)
            if (mask[y * title_bitmap_width + x]) {
                ++set;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(left, 0);                      // nothing touches the edge, where the blur would cut it
    EXPECT_LT(right, title_bitmap_width - 1);
    EXPECT_GT(top, 0);
    EXPECT_LT(bottom, title_bitmap_height - 1);
    EXPECT_GE(right - left, 190);            // six letters across nearly the whole block
    EXPECT_GE(bottom - top, 55);
    EXPECT_GT(set, title_bitmap_width * title_bitmap_height / 3);   // bold strokes
    EXPECT_LT(set, title_bitmap_width * title_bitmap_height * 2 / 3);
}

TEST(EndPictures, BlurImageReadsTheImageAsOneLineAndKeepsEachRowsFirstPixel)
{
    // Grey values, 3 x 2. The right neighbour of a row's last pixel is the next row's
    // first; beyond the image everything is 0; left and upper neighbours are already new.
    const std::uint8_t grey[6] = {100, 40, 200, 252, 80, 16};
    Pixel image[6];
    for (int i = 0; i < 6; ++i)
        image[i] = grey[i] * 0x01010101u;
    blur_image(image, 3, 2, 1);
    // a1 = 25 + 50 + 20; a2 = 23 + 63 + 4; b1 = 63 + 4 + 23; b2 = 22 + 22.
    const std::uint8_t expected[6] = {100, 95, 90, 252, 90, 44};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(image[i], expected[i] * 0x01010101u) << i;
}

TEST_F(Scenes, EndPictureSeedFollowsTheSecondsOfTheClock)
{
    struct { int seconds; std::int16_t seed; } const cases[] = {
        {0, 2257}, {4, 2257}, {1, 2922}, {2, 2499}, {6, 2499}, {3, 2985}, {59, 2985},
    };
    std::vector<Pixel> picture_at_0, picture_at_2;
    for (const auto& c : cases) {
        backend->utc_seconds = c.seconds;
        build_end_pictures();
        EXPECT_EQ(end_picture_seed, c.seed) << c.seconds << " s";
        if (c.seconds == 0)
            picture_at_0.assign(EndPicture, EndPicture + frame_pixels);
        if (c.seconds == 2)
            picture_at_2.assign(EndPicture, EndPicture + frame_pixels);
    }
    EXPECT_NE(picture_at_0, picture_at_2);
    // The picture is the script run with that seed; the title does not depend on the clock.
    std::vector<Pixel> title(TitleImage, TitleImage + title_image_width * title_image_height);
    backend->utc_seconds = 2;
    build_end_pictures();
    EXPECT_EQ(std::vector<Pixel>(EndPicture, EndPicture + frame_pixels), picture_at_2);
    EXPECT_EQ(std::vector<Pixel>(TitleImage, TitleImage + title_image_width * title_image_height), title);
}

TEST_F(Scenes, TitleImageIsTheTexturedLetteringMagnifiedThreeTimes)
{
    build_end_pictures();
    // Away from the edges of the lettering the blur of a uniform 3 x 3 block changes
    // little; outside the lettering, far from it, everything stays black.
    Pixel mask[title_width * title_height];
    expand_bitmap(TitleBitmap, mask, title_bitmap_bytes);
    EXPECT_EQ(mask[0], 0u);
    EXPECT_EQ(TitleImage[0], 0u);
    EXPECT_EQ(TitleImage[title_image_width * title_image_height - 1], 0u);
    int lit_inside = 0, inside = 0;
    for (int r = 0; r < title_height; ++r)
        for (int c = 0; c < title_width; ++c) {
            const Pixel t = TitleImage[(3 * r + 1) * title_image_width + 3 * c + 1];
            bool all_set = true, all_clear = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int y = r + dy, x = c + dx;
                    const bool on = y >= 0 && y < title_height && x >= 0 && x < title_width && mask[y * title_width + x];
                    all_set &= on;
                    all_clear &= !on;
                }
            if (all_clear) {
                EXPECT_EQ(t, 0u) << c << "," << r;
            }
            if (all_set) {
                ++inside;
                lit_inside += (t & 0xFFFFFF) != 0;
            }
        }
    EXPECT_GT(inside, 1000);
    EXPECT_GT(lit_inside, inside * 9 / 10);
}

TEST_F(Scenes, TitleOverlayOnlyAddsInsideItsBlock)
{
    backend->utc_seconds = 2;
    build_end_pictures();
    std::mt19937 random(3);
    for (Pixel amount : {Pixel(0), Pixel(0x00FFFFFF), Pixel(0x00404040)}) {
        for (Pixel& p : WorkFrame)
            p = random();
        const std::vector<Pixel> before(WorkFrame, WorkFrame + frame_pixels);
        add_title_overlay(amount);
        for (int y = 0; y < frame_height; ++y)
            for (int x = 0; x < frame_width; ++x) {
                const int i = y * frame_width + x;
                const bool in_block = x >= 56 && x < 264 && y >= 59 && y < 141;
                if (!in_block) {
                    ASSERT_EQ(WorkFrame[i], before[i]) << x << "," << y;
                    continue;
                }
                const Pixel t = TitleImage[(3 * (y - 59) + 2) * title_image_width + 3 * (x - 56) + 2];
                for (int b = 0; b < 4; ++b) {
                    const int o = std::max(0, byte_of(t, b) - byte_of(amount, b));
                    ASSERT_EQ(byte_of(WorkFrame[i], b), std::min(255, byte_of(before[i], b) + o))
                        << x << "," << y << " byte " << b << " amount " << std::hex << amount;
                    if (amount == 0x00FFFFFF && b < 3) {
                        ASSERT_EQ(byte_of(WorkFrame[i], b), byte_of(before[i], b));
                    }
                }
            }
    }
}

TEST_F(Scenes, EndPictureDarkensByteByByte)
{
    build_end_pictures();
    std::memset(end_picture_darkening, 0, sizeof end_picture_darkening);
    show_end_picture();
    EXPECT_EQ(std::memcmp(WorkFrame, EndPicture, sizeof EndPicture), 0);
    std::memset(end_picture_darkening, 100, sizeof end_picture_darkening);
    show_end_picture();
    for (int i = 0; i < frame_pixels; i += 7)
        for (int b = 0; b < 4; ++b)
            ASSERT_EQ(byte_of(WorkFrame[i], b), std::max(0, byte_of(EndPicture[i], b) - 100)) << i;
    std::memset(end_picture_darkening, 0, sizeof end_picture_darkening);
}

TEST_F(Scenes, EndOfPartOneFadesInOver64VerticalBlanks)
{
    build_end_pictures();
    fill_history_frame(0x00FFFFFF);
    end_of_part_one();
    EXPECT_EQ(backend->presents, 64);
    EXPECT_EQ(backend->vblanks, 64);
    EXPECT_EQ(HistoryFrame[0], 0u);
    EXPECT_LT(std::int32_t(fade_colour), 0);
    // The first frame is almost black, the last the picture with the title, darkened by 2.
    show_end_picture();
    add_title_overlay(0);
    std::vector<Pixel> full(WorkFrame, WorkFrame + frame_pixels);
    end_of_part_one();
    for (int i = 0; i < frame_pixels; ++i)
        for (int b = 0; b < 3; ++b)
            ASSERT_EQ(byte_of(WorkFrame[i], b), std::max(0, byte_of(full[i], b) - 2)) << i;
    ASSERT_GE(backend->presented_centre.size(), 2u);
    EXPECT_LE(backend->presented_centre.front() & 0xFF, 1u);
}

TEST_F(Scenes, EndOfPartOneAfterAQuitOnlyClearsTheHistory)
{
    fill_history_frame(0x00FFFFFF);
    quit_requested = 1;
    end_of_part_one();
    EXPECT_EQ(backend->presents, 0);
    EXPECT_EQ(backend->vblanks, 0);
    EXPECT_EQ(HistoryFrame[123], 0u);
    EXPECT_EQ(fade_colour, 0xFEFEFEu);
}
