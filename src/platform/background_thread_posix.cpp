#include "platform/background_thread.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace platform {

void lowerCurrentThreadPriority()
{
#ifdef __linux__
    // On Linux the nice value belongs to the thread, and a process it starts inherits it.
    constexpr int BackgroundNice = 10;
    ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), BackgroundNice);
#endif
}

} // namespace platform
