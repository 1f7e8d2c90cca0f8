#pragma once

// The system asking the program to end (SIGTERM: the desktop session closing,
// a shutdown; SIGHUP: its terminal gone; SIGINT: Ctrl+C in that terminal)
// quits it as "Quitter Vermix" does, so that what runs before the exit (a
// sign-out under way) still runs.

namespace vermix {

// Call once, after the application object exists.
void quitOnSystemRequest();

} // namespace vermix
