// The polar plasma's one texture: a rough cloud, softened and folded four ways so
// that its rings and rays join where the texture wraps.
#include "data/polar_plasma_data.h"

#include "texture/texture_ops.h"

namespace mirelo {

using namespace texture_op;

constexpr auto PolarPlasmaTextureWords = texture_script({
    100,
    plasma, 1500, 100, 255, blend_add,  // a rough, bright cloud
    blur, 3,
    mirror4, 50, 50,                    // folded four ways
    end,
});
const TextureScript PolarPlasmaTextureScript = PolarPlasmaTextureWords;

} // namespace mirelo
