#pragma once

namespace platform {

// Gives the calling thread a lower priority than the GUI thread's, so that what it does in the
// background never takes the processor from the window while both want it. On Linux the
// processes it starts from now on inherit that priority; on Windows they do not.
void lowerCurrentThreadPriority();

} // namespace platform
