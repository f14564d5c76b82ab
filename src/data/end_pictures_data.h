// The texture scripts of the picture that ends the first part and of the title's fill.
#pragma once

#include <cstdint>

namespace mirelo {

extern const std::int16_t TitleFillScript[44];     // 208 x 82: the texture inside the lettering
// 320 x 200: the picture behind the title. Word 0, the seed, is replaced at start-up
// by one of end_picture_seeds; the stored value is the third of them.
extern std::int16_t EndPictureScript[46];
extern const std::int16_t end_picture_seeds[4];

} // namespace mirelo
