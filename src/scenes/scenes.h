// Every scene is an initialisation, run once in the precalculation, and a run,
// its frame loop, called by the timeline. Neither takes arguments.
#pragma once

namespace mirelo {

void glow_sprites_init();   void glow_sprites_run();     // scene 1
void panel_init();          void panel_run();            // scene 2
void credits_tunnel_init(); void credits_tunnel_run();   // scene 3
void spike_star_init();     void spike_star_run();       // scene 4
void chain_init();          void chain_run();            // scene 5
void column_init();         void column_run();           // scene 6
void build_end_pictures();  void end_of_part_one();      // between the parts
void lanterns_init();       void lanterns_run();         // scene 7
void fan_tunnel_init();     void fan_tunnel_run();       // scene 8
void gear_room_init();      void gear_room_run();        // scene 9
void bouncing_balls_init(); void bouncing_balls_run();   // scene 10
void blob_sea_init();       void blob_sea_run();         // scene 11
void tube_init();           void tube_run();             // scene 12
void polar_plasma_init();   void polar_plasma_run();     // scene 13
void finale_init();         void finale_run();           // scene 14

} // namespace mirelo
