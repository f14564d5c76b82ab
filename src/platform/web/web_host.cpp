// The EM_JS bridges of web_host.h: each forwards to Module.host, which the page sets up.
// The two that yield live in web/mirelo-yield.js, where Asyncify can wrap them.
#include "platform/web/web_host.h"

#include <emscripten.h>

EM_JS(int, web_host_simulated, (), { return Module.host.simulated ? 1 : 0; });
// Set-up reads this once and then asks for indices 0 to count - 1; an index past the end would
// throw, as captures[index] is undefined there.
EM_JS(int, web_host_capture_count, (), { return Module.host.captures.length; });
EM_JS(int, web_host_capture_module, (int index), { return Module.host.captures[index].module; });
EM_JS(int, web_host_capture_position, (int index), { return Module.host.captures[index].position; });
EM_JS(void, web_host_message, (const char* text), { Module.host.message(UTF8ToString(text)); });
EM_JS(void, web_host_ended, (int status), { Module.host.ended(status); });

// Passes the whole heap and rgba as a byte offset into it, so the page must know the picture's
// size: 640 * 400 * 4 = 1,024,000 bytes.
EM_JS(void, web_host_present, (const std::uint8_t* rgba), { Module.host.present(HEAPU8, rgba); });
EM_JS(int, web_host_tick, (), { return Module.host.tick(); });
EM_JS(double, web_host_now_ms, (), { return performance.now(); });
EM_JS(double, web_host_clock_ms, (), { return Module.host.clockMs(); });
EM_JS(int, web_host_paused, (), { return Module.host.paused() ? 1 : 0; });
EM_JS(int, web_host_utc_seconds, (), { return Math.min(new Date().getUTCSeconds(), 59); });

// pump_keys calls this until it returns 0, so an empty queue must give 0 or that loop never ends.
EM_JS(int, web_host_take_key, (), { return Module.host.takeKey(); });

// HEAP32 is indexed in ints, hence the shift: address 4096 is element 1024. A fractional size
// loses its fraction when stored.
EM_JS(void, web_host_measure_text, (const char* text, int length, int* width, int* height), {
    const size = Module.host.measureText(UTF8ToString(text, length));
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
});
// The subarray is a view, so the page's writes land directly in cell, one byte per pixel without
// row padding.
EM_JS(void, web_host_draw_text, (const char* text, int length, int grey, std::uint8_t* cell, int width, int height), {
    Module.host.drawText(UTF8ToString(text, length), grey, HEAPU8.subarray(cell, cell + width * height), width, height);
});

// slice copies the module, so the page's bytes outlive the caller's buffer.
EM_JS(void, web_host_music_load, (const std::uint8_t* image, int size, int volume), {
    Module.host.music.load(HEAPU8.slice(image, image + size), volume);
});
EM_JS(void, web_host_music_play, (), { Module.host.music.play(); });
EM_JS(void, web_host_music_volume, (int volume), { Module.host.music.volume(volume); });
EM_JS(std::uint32_t, web_host_music_position, (), { return Module.host.music.position() >>> 0; });
EM_JS(void, web_host_music_free, (), { Module.host.music.free(); });

// Unlike the live load, this passes a view: bytes needed after the call must be copied.
EM_JS(int, web_host_offline_load, (const std::uint8_t* image, int size), {
    return Module.host.offline.load(HEAPU8.subarray(image, image + size)) ? 1 : 0;
});
EM_JS(void, web_host_offline_unload, (), { Module.host.offline.unload(); });
EM_JS(void, web_host_offline_render, (int frames), { Module.host.offline.render(frames); });
EM_JS(std::uint32_t, web_host_offline_position, (), { return Module.host.offline.position() >>> 0; });

// Rows are packed: 1,440,000 bytes at 3 per pixel, 1,920,000 at 4. Later drawing overwrites this
// view.
EM_JS(void, web_host_capture, (int index, const std::uint8_t* screen, int bytes_per_pixel), {
    Module.host.capture(index, HEAPU8.subarray(screen, screen + 800 * 600 * bytes_per_pixel), bytes_per_pixel);
});
