// The blob sea's fixed data: its four texture scripts (the textures are scene state,
// in scenes/blob_sea.h).
#pragma once

#include <cstdint>

#include "common/common.h"
#include "texture/texture_ops.h"

namespace mirelo {

extern const TextureScript SeaTextureScript;
extern const TextureScript ColumnTextureScript;
extern const TextureScript BlobTextureScript;
extern const TextureScript ShellTextureScript;

} // namespace mirelo
