#pragma once

// Lets a terminal's Ctrl+C (SIGINT), SIGTERM and SIGHUP end the program as
// the application terminating does: the application object's Terminate
// runs on the message loop, which then ends, and open modal dialogs are
// cancelled so that their own loops end too. The signal itself only wakes
// the loop. A second signal of the same kind ends the process at once.
void TerminateApplicationOnSignals();
