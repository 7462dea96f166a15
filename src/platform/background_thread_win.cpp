/*
 * Lowers the calling thread to below-normal priority through the Windows thread API.
 */
#include "platform/background_thread.h"

#include <windows.h>

namespace platform {

void lowerCurrentThreadPriority()
{
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

} // namespace platform
