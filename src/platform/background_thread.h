#pragma once

namespace platform {

// Gives the calling thread, and the processes it starts from now on, a lower priority than
// the GUI thread's: what it does (and starts) in the background never takes the processor
// from the window while both want it.
void lowerCurrentThreadPriority();

} // namespace platform
