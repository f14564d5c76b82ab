// The key help the window player shows over the picture on F1 or H: a texture of
// its own, laid over the presented screen, so the demo's frames never hold it.
#pragma once

#include <SDL.h>

namespace mirelo {

// The table of keys on a dark, slightly transparent panel, its text sized for an
// output output_height pixels high. nullptr, with the reason on stderr, when the
// font or the texture cannot be made; the player then simply shows no help.
SDL_Texture* make_key_overlay(SDL_Renderer* renderer, int output_height);

// Where the panel goes: the top left corner, clear of the edge.
SDL_Rect key_overlay_place(SDL_Texture* overlay, int output_height);

} // namespace mirelo
