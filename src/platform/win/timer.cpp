#include "platform/win/timer.h"
#include <cstdlib>
#include <ctime>

#include "platform/win/test_switches.h"

std::uint32_t RealTimeMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::uint64_t ms = std::uint64_t(ts.tv_sec) * 1000u + std::uint64_t(ts.tv_nsec) / 1000000u;
    return std::uint32_t(ms);
}

namespace {
// Read at the first use after a reset: a test that sets the switch after another test ran
// without it in the same process gets its own step, not the first one's.
bool g_stepRead = false;
unsigned g_step = 0;
std::uint32_t g_base = 0;
} // namespace

unsigned FrameStepMs()
{
    // KORVANE_FRAME_MS: every frame takes the same time, however fast the machine is.
    if (!g_stepRead) {
        g_stepRead = true;
        const char* s = std::getenv("KORVANE_FRAME_MS");
        const long v = s ? std::strtol(s, nullptr, 10) : 0;
        g_step = v > 0 && v <= 1000 ? unsigned(v) : 0u;
        g_base = RealTimeMs();
    }
    return g_step;
}

std::uint32_t timeGetTime()
{
    const unsigned step = FrameStepMs();
    if (!step) return RealTimeMs();
    return g_base + PlatformFrameCount() * step;
}

void TimerSwitchReset()
{
    g_stepRead = false;
}
