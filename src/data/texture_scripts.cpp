// Every texture script of the program, one operation per line after the seed.
#include "data/texture_scripts.h"

#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

// Two plasmas averaged, the first folded four ways: a soft cloud whose keys give the
// dissolve its blotchy, symmetric spread.
constexpr auto DissolveMapWords = texture_script({
    100,
    plasma, 300, 15, 255, blend_add,
    mirror4, 0, 0,
    save,
    plasma, 200, 20, 255, blend_add,
    blend_saved, blend_average,
    end,
});
const TextureScript DissolveMapScript = DissolveMapWords;

} // namespace mirelo
