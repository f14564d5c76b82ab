// The page's side of the browser backend: functions the page (web/mirelo.js) provides
// as Module.host, reached through EM_JS. Those marked "yields" return to the browser
// and resume later (Asyncify).
#pragma once

#include <cstdint>

extern "C" {

// Set-up, from the page's address: the simulated clock and what to capture with it.
int web_host_simulated();
int web_host_capture_count();
int web_host_capture_module(int index);
int web_host_capture_position(int index);   // order * 256 + row
void web_host_message(const char* text);
void web_host_ended(int status);

// Display: the screen's 640 x 400 picture area as R, G, B, A bytes; the refresh grid.
void web_host_present(const std::uint8_t* rgba);
int web_host_tick();                     // refreshes seen so far
int web_host_wait_tick(int after);       // yields until a refresh after `after`; the new count
void web_host_yield();                   // yields once, as briefly as the browser allows
double web_host_now_ms();
double web_host_clock_ms();              // the show's clock: stands still while paused
int web_host_paused();                   // the visitor paused the show (live clock only)
int web_host_utc_seconds();

// Keys: a key_* code, -1 for a close request, 0 when none is waiting.
int web_host_take_key();

// The count-down text with the page's web font: the cell's size, and its grey levels.
void web_host_measure_text(const char* text, int length, int* width, int* height);
void web_host_draw_text(const char* text, int length, int grey, std::uint8_t* cell, int width, int height);

// Live music: libopenmpt in an AudioWorklet, the position as heard.
void web_host_music_load(const std::uint8_t* image, int size, int volume);
void web_host_music_play();
void web_host_music_volume(int volume);
std::uint32_t web_host_music_position();   // order | row << 16
void web_host_music_free();

// Offline music for the simulated clock: libopenmpt on the page's thread.
int web_host_offline_load(const std::uint8_t* image, int size);
void web_host_offline_unload();
void web_host_offline_render(int frames);
std::uint32_t web_host_offline_position();   // order | row << 16

// A capture: the screen as B, G, R (, X) bytes.
void web_host_capture(int index, const std::uint8_t* screen, int bytes_per_pixel);
}
