#include "audio/rt/RealtimeScheduling.h"

#include <algorithm>

#include <sched.h>
#include <sys/resource.h>

namespace quorvane::audio::RealtimeScheduling {

bool promoteCallingThread()
{
    int priority = kPriority;
    // Without the right to raise priorities the limit is what may be asked for; with it (a
    // service with CAP_SYS_NICE) the limit is usually 0 and the request still succeeds.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur > 0)
        priority = std::min<int>(priority, int(limit.rlim_cur));
    sched_param param{};
    param.sched_priority = priority;
    // pid 0: the calling thread alone.
    return sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0;
}

bool isCallingThreadRealtime()
{
    const int policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
    return policy == SCHED_FIFO || policy == SCHED_RR;
}

} // namespace quorvane::audio::RealtimeScheduling
