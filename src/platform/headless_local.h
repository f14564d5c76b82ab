// What the headless backend shares with platform_start: the signals that cut a
// run short and the record of a failed output.
#pragma once

namespace mirelo {

bool headless_signal_received();   // SIGINT, SIGTERM or SIGHUP arrived since platform_start
void headless_note_failure();      // an output could not be written; the program exits 1

} // namespace mirelo
