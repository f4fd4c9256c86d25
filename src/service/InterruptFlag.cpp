/*
 * Routes SIGINT to a handler that only sets g_raised and restores default handling, so a second
 * Ctrl+C ends the program; destruction reinstates the previous handler.
 */
#include "service/InterruptFlag.h"

namespace velmora {

namespace {

volatile std::sig_atomic_t g_raised = 0;

void onInterrupt(int)
{
    g_raised = 1;
    std::signal(SIGINT, SIG_DFL);
}

} // namespace

InterruptFlag::InterruptFlag()
{
    g_raised = 0;
    m_previous = std::signal(SIGINT, onInterrupt);
}

InterruptFlag::~InterruptFlag()
{
    std::signal(SIGINT, m_previous == SIG_ERR ? SIG_DFL : m_previous);
}

bool InterruptFlag::raised() const
{
    return g_raised != 0;
}

} // namespace velmora
