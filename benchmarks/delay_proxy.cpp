// A TCP forwarder that holds every chunk for a fixed time in each direction, so that a server on this
// computer answers as one across a local network would.
//   delay_proxy <listen-port> <host:port> <delay-ms per direction, e.g. 0.225>
// Runs until killed. Each connection is forwarded by two threads per direction: one reads and stamps
// the chunks, one writes each when its time has come, so the delay never adds up behind a slow write.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One piece of a stream as a single recv returned it (up to 64 KiB), with the earliest moment it
// may be written: receipt time plus the delay, so with 0.225 ms a chunk read at t goes out no
// earlier than t + 225 µs.
struct Chunk
{
    Clock::time_point due;
    std::vector<char> bytes;
};

// One direction of one connection.
class Direction
{
public:
    // Neither descriptor is closed here; the owner closes both once both directions of the
    // connection have finished.
    Direction(int from, int to, Clock::duration delay) : m_from(from), m_to(to), m_delay(delay) {}

    void run()
    {
        // The writer starts before the first recv so chunks drain while recv blocks; it captures
        // this, so run must join it before returning.
        std::thread writer([this] { write(); });
        std::vector<char> buffer(65536);
        for (;;) {
            // recv returns 0 when the peer closes and a negative value on error; both end this
            // direction.
            const ssize_t n = ::recv(m_from, buffer.data(), buffer.size(), 0);
            // The lock is held on the closing path too, so the writer cannot miss m_closed between
            // checking its predicate and waiting.
            std::lock_guard lock(m_mutex);
            if (n <= 0) {
                m_closed = true;
                m_ready.notify_one();
                break;
            }
            // Chunks are stamped with a steady clock in arrival order, so the queue's due times
            // never decrease and the writer can take the front.
            m_queue.push_back({Clock::now() + m_delay, std::vector<char>(buffer.begin(), buffer.begin() + n)});
            m_ready.notify_one();
        }
        // Joining first means every queued chunk has been written, or writing failed, before the
        // peer sees end of stream; SHUT_WR closes only this side, so the other direction keeps
        // flowing.
        writer.join();
        ::shutdown(m_to, SHUT_WR);
    }

private:
    // Returns once the queue is empty and closed, or at once on a failed send, leaving any later
    // chunks queued.
    void write()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(m_mutex);
                // The predicate only lets an empty queue through once closed, so remaining chunks
                // are drained before the writer stops.
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_closed; });
                if (m_queue.empty())
                    return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Sleep most of the wait, spin the last bit: sub-millisecond delays stay exact.
            while (Clock::now() < chunk.due) {
                // Sleeps in 50 µs steps while more than 200 µs remain, then spins: with 225 µs
                // left it sleeps once and spins about the last 175 µs.
                if (chunk.due - Clock::now() > std::chrono::microseconds(200))
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
            size_t sent = 0;
            while (sent < chunk.bytes.size()) {
                // MSG_NOSIGNAL turns a vanished peer into a -1 return instead of SIGPIPE; a
                // partial send advances sent and loops.
                const ssize_t n = ::send(m_to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    return;
                sent += size_t(n);
            }
        }
    }

    int m_from, m_to;
    Clock::duration m_delay;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk> m_queue;
    // Set by the reader, read by the writer, both under m_mutex.
    bool m_closed = false;
};

// Tries each resolved address of any family in order and returns the first connected socket, or -1
// when resolution or every attempt fails.
int connectTo(const std::string& host, const std::string& port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

// Turns Nagle's algorithm off so small chunks leave at once and the only added latency is the
// proxy's own.
void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

int main(int argc, char** argv)
{
    char* end = nullptr;
    const long listenPort = argc == 4 ? std::strtol(argv[1], &end, 10) : 0;
    // The end pointer must reach the terminator, so "80x" is refused; the port must be 1 to 65535.
    const bool portOk = argc == 4 && *end == '\0' && listenPort > 0 && listenPort < 65536;
    const std::string target = argc == 4 ? argv[2] : "";
    // rfind lets the host contain colons: "::1:5432" gives host "::1" and port "5432"; a colon
    // first or last means an empty host or port.
    const auto colon = target.rfind(':');
    const double delayMs = argc == 4 ? std::strtod(argv[3], &end) : -1;
    if (!portOk || colon == std::string::npos || colon == 0 || colon + 1 == target.size() || *end != '\0' ||
        !(delayMs >= 0 && delayMs <= 1000)) {
        std::fprintf(stderr, "usage: delay_proxy <listen-port> <host:port> <delay-ms per direction, 0 to 1000>\n");
        return 2;
    }
    const std::string host = target.substr(0, colon), port = target.substr(colon + 1);
    // Fractional milliseconds become clock ticks: 0.225 becomes 225 µs.
    const auto delay = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(delayMs));

    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(server, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Accepts connections from this computer only.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(listenPort));
    if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(server, 16) != 0) {
        std::perror("delay_proxy");
        return 1;
    }
    std::printf("delay_proxy: 127.0.0.1:%ld -> %s, %.3f ms each way\n", listenPort, target.c_str(), delayMs);
    std::fflush(stdout);
    for (;;) {
        const int client = ::accept(server, nullptr, nullptr);
        if (client < 0)
            continue;
        const int upstream = connectTo(host, port);
        // An unreachable target closes the client at once and goes on accepting.
        if (upstream < 0) {
            ::close(client);
            continue;
        }
        noDelay(client);
        noDelay(upstream);
        // The detached thread runs down itself and up on a second thread, closing both sockets
        // only after both have finished, so neither descriptor is closed while the other direction
        // still uses it.
        std::thread([client, upstream, delay] {
            Direction up(client, upstream, delay), down(upstream, client, delay);
            std::thread t([&up] { up.run(); });
            down.run();
            t.join();
            ::close(client);
            ::close(upstream);
        }).detach();
    }
}
