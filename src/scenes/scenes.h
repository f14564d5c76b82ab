// Every scene is an initialisation, run once in the precalculation, and a run,
// its frame loop, called by the timeline; neither takes arguments. Each scene's
// header (scenes/NAME.h) declares both beside its cue; this one gathers them.
#pragma once

#include <iterator>

#include "scenes/end_pictures.h"
#include "scenes/blob_sea.h"
#include "scenes/bouncing_balls.h"
#include "scenes/chain.h"
#include "scenes/column.h"
#include "scenes/credits_tunnel.h"
#include "scenes/fan_tunnel.h"
#include "scenes/finale.h"
#include "scenes/gear_room.h"
#include "scenes/glow_sprites.h"
#include "scenes/lanterns.h"
#include "scenes/panel.h"
#include "scenes/polar_plasma.h"
#include "scenes/spike_star.h"
#include "scenes/tube.h"
#include "scenes/scene_cue.h"

namespace mirelo {

// The scenes in the order the timeline plays them, for the tools and --list; the
// timeline itself is plain calls in shell/startup.cpp.
inline constexpr SceneCue SceneCues[] = {
    glow_sprites_cue,
    panel_cue,
    credits_tunnel_cue,
    spike_star_cue,
    chain_cue,
    column_cue,
    lanterns_cue,
    fan_tunnel_cue,
    gear_room_cue,
    bouncing_balls_cue,
    blob_sea_cue,
    tube_cue,
    polar_plasma_cue,
    finale_cue,
};
constexpr int scene_count = int(std::size(SceneCues));

} // namespace mirelo
