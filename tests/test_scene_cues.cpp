// The scenes' cues, which the timeline, the storyboard and --list read: in show
// order, each inside its module, each ending by the time the next one starts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "scenes/scenes.h"

namespace mirelo {
namespace {

TEST(SceneCues, FollowTheShowInOrder)
{
    ASSERT_EQ(scene_count, 14);
    std::set<std::string> names;
    for (int i = 0; i < scene_count; ++i) {
        const SceneCue& cue = SceneCues[i];
        SCOPED_TRACE(cue.name);
        EXPECT_TRUE(names.insert(cue.name).second) << "named twice";
        EXPECT_GT(std::strlen(cue.title), 0u);
        EXPECT_EQ(cue.module, i < 6 ? 1 : 2) << "six scenes to the first module, eight to the second";
        EXPECT_LT(cue.start, cue.end);
        EXPECT_LT(cue.end & 255, 128) << "rows of an order run 0..127";
        if (i > 0 && SceneCues[i - 1].module == cue.module) {
            EXPECT_LE(SceneCues[i - 1].end, cue.start) << "overlaps " << SceneCues[i - 1].name;
        }
    }
}

} // namespace
} // namespace mirelo
