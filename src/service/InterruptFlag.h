#pragma once

#include <csignal>

namespace velmora {

// While it lives, Ctrl+C (SIGINT) only raises a flag, so that a long command can end after its current
// statement and say how far it got; a second Ctrl+C ends the program as usual. The previous handling
// comes back when it goes.
class InterruptFlag
{
public:
    InterruptFlag();
    ~InterruptFlag();
    InterruptFlag(const InterruptFlag&) = delete;
    InterruptFlag& operator=(const InterruptFlag&) = delete;

    bool raised() const;

private:
    using Handler = void (*)(int);
    Handler m_previous;
};

} // namespace velmora
