/*
 * Implements the Windows-Sockets-shaped UDP calls over two backends, chosen by g_memory: real
 * POSIX sockets kept in g_posix under their file descriptor, and an in-process network kept in
 * g_mem, where a send copies the bytes straight into the receiving socket's queue. Each public
 * call branches on that flag, looks the handle up in the matching map, fails with NET_ENOTSOCK
 * when it is absent, and reports errors through g_lastError. The test variables are read once into
 * g_env, which binding, sending and the loss generator consult. NetAsyncSelect arms a per-socket
 * Notice, and NetPoll turns readiness into PostSocketNotice calls.
 */
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "platform/win/window.h"

namespace {

// Settings from the test environment variables; read marks that ReadEnv has run, so each variable
// is looked at once until NetResetEnvironment puts the defaults back.
struct Env {
    bool read = false;
    std::uint32_t bind = 0;                 // host order; 0: any
    std::uint32_t broadcast = 0xFFFFFFFFu;  // host order
    // Clamped to 0..100 by ReadEnv; 0 turns loss off.
    int lossPercent = 0;
    // State of the loss generator, advanced once per received datagram while loss is on.
    std::uint32_t lossState = 0;
};
Env g_env;

// Every entry point that needs a setting calls this first, so the order of NetStartup and the
// other calls does not matter.
void ReadEnv()
{
    if (g_env.read)
        return;
    // Set before parsing, so a malformed value is reported once, not on every call.
    g_env.read = true;
    std::uint32_t a = 0;
    if (const char* b = std::getenv("KORVANE_NET_BIND"); b && *b) {
        // A value that does not parse keeps the default (0, any address) and is only reported.
        if (NetParseAddress(b, &a))
            g_env.bind = a;
        else
            std::fprintf(stderr, "KORVANE_NET_BIND: not an IPv4 address: %s\n", b);
    }
    if (const char* b = std::getenv("KORVANE_NET_BROADCAST"); b && *b) {
        if (NetParseAddress(b, &a))
            g_env.broadcast = a;
        else
            std::fprintf(stderr, "KORVANE_NET_BROADCAST: not an IPv4 address: %s\n", b);
    }
    if (const char* l = std::getenv("KORVANE_NET_LOSS"); l && *l) {
        // atoi gives 0 for text that is not a number, which turns loss off; "150" clamps to 100
        // and "-5" to 0.
        const int p = std::atoi(l);
        g_env.lossPercent = p < 0 ? 0 : (p > 100 ? 100 : p);
    }
    // Each copy drops its own pattern, yet the same one on every run.
    g_env.lossState = 0x4B4E4554u ^ g_env.bind;
}

// True when the datagram just received is to be dropped as lost.
bool LoseOne()
{
    ReadEnv();
    if (g_env.lossPercent <= 0)
        return false;
    // One linear congruential step; unsigned arithmetic wraps it modulo 2^32.
    g_env.lossState = g_env.lossState * 214013u + 2531011u;
    // Bits 16 to 30 give 0..32767, reduced to a 0..99 roll; the datagram is lost when the roll is
    // below the percent, so 100 loses every one and 30 loses about three in ten.
    return int((g_env.lossState >> 16) & 0x7FFF) % 100 < g_env.lossPercent;
}

// Code of the latest failure; successful calls leave it as it was.
int g_lastError = 0;
// Startup count: NetSocket refuses while it is zero, and NetCleanup never takes it below zero.
int g_started = 0;
bool g_memory = false;

// Per-socket notice bookkeeping, shared by both backends.
struct Notice {
    // FD_READ / FD_WRITE mask from NetAsyncSelect; 0 makes NetPoll skip the socket.
    int events = 0;
    bool readPending = false;   // FD_READ posted and not yet answered by a read
    bool wantWrite = false;     // a send would have blocked: FD_WRITE when it can go on
};

// ---- POSIX ----
struct PosixSocket {
    int fd = -1;
    int companion = -1;   // receives broadcasts while the socket is bound to one address
    // Set by NetBind or by the implicit bind of the first send, so NetSendTo binds to
    // KORVANE_NET_BIND at most once.
    bool bound = false;
    // What the system dropped for a full buffer, as its latest datagrams told.
    std::uint32_t drops = 0, companionDrops = 0;
    Notice notice;
};
// Keyed by the descriptor itself, because NetSocket hands the descriptor out as the handle.
std::map<SOCKET, PosixSocket> g_posix;

// Errors not listed here all become NET_EOTHER.
int MapErrno(int e)
{
    switch (e) {
    case EAGAIN: return NET_EWOULDBLOCK;
    case EMSGSIZE: return NET_EMSGSIZE;
    case EADDRINUSE: return NET_EADDRINUSE;
    case EBADF: case ENOTSOCK: return NET_ENOTSOCK;
    case ENETUNREACH: case EHOSTUNREACH: return NET_ENETUNREACH;
    case EACCES: case EPERM: return NET_EACCES;
    default: return NET_EOTHER;
    }
}

int OpenUdp()
{
    // SOCK_NONBLOCK makes every call return EAGAIN instead of waiting, which MapErrno turns into
    // NET_EWOULDBLOCK; SOCK_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    // Each datagram read carries the count the system dropped for a full buffer, so that
    // a flood shows in the log. A system without it reads on without the count.
    int one = 1;
    if (fd >= 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &one, sizeof(one));
    return fd;
}

// One datagram with MSG_TRUNC (its whole length) and the system's drop count.
ssize_t RecvCounted(int fd, void* buffer, int size, sockaddr_in* src, std::uint32_t* drops)
{
    iovec io{buffer, size_t(size)};
    // Room for exactly one ancillary item holding a uint32, the drop count.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint32_t))];
    msghdr m{};
    m.msg_name = src;
    m.msg_namelen = sizeof(*src);
    m.msg_iov = &io;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    // With MSG_TRUNC the result is the datagram's real length even when only size bytes fit, which
    // NetRecvFrom passes on unchanged.
    const ssize_t r = ::recvmsg(fd, &m, MSG_TRUNC);
    if (r < 0)
        return r;
    // *drops is overwritten only when a count arrives, so the previous total stays when a datagram
    // carries none.
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL && c->cmsg_len >= CMSG_LEN(sizeof(std::uint32_t)))
            std::memcpy(drops, CMSG_DATA(c), sizeof(std::uint32_t));
    return r;
}

// NetAddress already holds network byte order, so the fields are copied without swapping; the zero
// padding is not carried.
sockaddr_in ToSys(const NetAddress& a)
{
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = a.port;
    s.sin_addr.s_addr = a.addr;
    return s;
}

// Family is always set to NET_AF_INET, whatever the system filled in.
NetAddress FromSys(const sockaddr_in& s)
{
    NetAddress a;
    a.family = NET_AF_INET;
    a.port = s.sin_port;
    a.addr = s.sin_addr.s_addr;
    return a;
}

// Unlike ToSys, takes host order and converts. Returns bind's result, 0 or -1 with errno set for
// MapErrno.
int BindFd(int fd, std::uint32_t hostAddr, std::uint16_t hostPort, bool reuse)
{
    if (reuse) {
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    }
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(hostPort);
    s.sin_addr.s_addr = htonl(hostAddr);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&s), sizeof(s));
}

// ---- In memory ----
struct Datagram {
    std::vector<std::uint8_t> data;
    NetAddress from;
};
struct MemSocket {
    std::uint32_t host = 0;   // host order
    std::uint16_t port = 0;   // host order; 0 unbound
    bool broadcast = false;
    // Countdown from NetMemoryBlockSends: each send while it is positive uses one up and fails as
    // would-block.
    int blockSends = 0;
    // Datagrams MemDeliver refused because the queue held kMemQueueLimit.
    std::uint32_t drops = 0;
    std::deque<Datagram> queue;
    Notice notice;
};
std::map<SOCKET, MemSocket> g_mem;
// Host given to sockets made before any NetMemorySetHost call, and again after NetUseMemory.
std::uint32_t g_memHost = 0x7F000001u;
// Handles only grow until NetUseMemory resets them, so a closed handle is not reused.
SOCKET g_memNext = 1000;
// Next port given to an unbound socket on its first send.
std::uint16_t g_memEphemeral = 40000;
constexpr size_t kMemQueueLimit = 4096;

MemSocket* FindMem(SOCKET s)
{
    auto it = g_mem.find(s);
    return it == g_mem.end() ? nullptr : &it->second;
}

PosixSocket* FindPosix(SOCKET s)
{
    auto it = g_posix.find(s);
    return it == g_posix.end() ? nullptr : &it->second;
}

// Follows the current backend, so a handle from the other backend is not found.
Notice* FindNotice(SOCKET s)
{
    if (g_memory) {
        MemSocket* m = FindMem(s);
        return m ? &m->notice : nullptr;
    }
    PosixSocket* p = FindPosix(s);
    return p ? &p->notice : nullptr;
}

// Returns SOCKET_ERROR so that callers can write return Fail(code).
int Fail(int error)
{
    g_lastError = error;
    return SOCKET_ERROR;
}

// Copies the bytes, so the sender's buffer may be reused at once; a length of 0 queues an empty
// datagram.
void MemDeliver(MemSocket& to, const void* data, int length, const NetAddress& from)
{
    if (to.queue.size() >= kMemQueueLimit) {
        ++to.drops;   // a full buffer drops, as the system's does, and counts it
        return;
    }
    Datagram d;
    d.data.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    d.from = from;
    to.queue.push_back(std::move(d));
}

} // namespace

std::uint16_t NetHtons(std::uint16_t v) { return htons(v); }
std::uint32_t NetHtonl(std::uint32_t v) { return htonl(v); }

// Converts both parts to network order; port 8000 (0x1F40) is stored as bytes 1F 40.
NetAddress NetMakeAddress(std::uint32_t hostOrderAddr, std::uint16_t hostOrderPort)
{
    NetAddress a;
    a.family = NET_AF_INET;
    a.port = htons(hostOrderPort);
    a.addr = htonl(hostOrderAddr);
    return a;
}

// Null text fails; hostOrderAddr may be null to validate only.
bool NetParseAddress(const char* text, std::uint32_t* hostOrderAddr)
{
    in_addr a{};
    if (!text || ::inet_pton(AF_INET, text, &a) != 1)
        return false;
    if (hostOrderAddr)
        *hostOrderAddr = ntohl(a.s_addr);
    return true;
}

std::uint32_t NetBroadcastAddress()
{
    ReadEnv();
    return g_env.broadcast;
}

// Never fails; each call must be matched by NetCleanup before NetSocket refuses again.
int NetStartup()
{
    ReadEnv();
    ++g_started;
    return 0;
}

void NetCleanup()
{
    if (g_started > 0)
        --g_started;
}

int NetLastError() { return g_lastError; }

// The comma expression records the error and yields INVALID_SOCKET. An in-memory socket takes
// g_memHost when made, so NetMemorySetHost affects only later sockets.
SOCKET NetSocket()
{
    if (!g_started)
        return g_lastError = NET_NOTINITIALISED, INVALID_SOCKET;
    if (g_memory) {
        const SOCKET s = g_memNext++;
        g_mem[s].host = g_memHost;
        return s;
    }
    const int fd = OpenUdp();
    if (fd < 0) {
        g_lastError = MapErrno(errno);
        return INVALID_SOCKET;
    }
    g_posix[fd].fd = fd;
    return fd;
}

// map::erase returns how many entries went, so 0 means an unknown handle.
int NetClose(SOCKET s)
{
    if (g_memory) {
        if (!g_mem.erase(s))
            return Fail(NET_ENOTSOCK);
        return 0;
    }
    PosixSocket* p = FindPosix(s);
    if (!p)
        return Fail(NET_ENOTSOCK);
    ::close(p->fd);
    if (p->companion >= 0)
        ::close(p->companion);
    // Erased last, because p points into the map.
    g_posix.erase(s);
    return 0;
}

// The in-memory flag is what NetSendTo checks before a broadcast.
int NetSetBroadcast(SOCKET s, int on)
{
    if (g_memory) {
        MemSocket* m = FindMem(s);
        if (!m)
            return Fail(NET_ENOTSOCK);
        m->broadcast = on != 0;
        return 0;
    }
    PosixSocket* p = FindPosix(s);
    if (!p)
        return Fail(NET_ENOTSOCK);
    int v = on ? 1 : 0;
    if (::setsockopt(p->fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof(v)) != 0)
        return Fail(MapErrno(errno));
    return 0;
}

// The in-memory backend accepts only address 0 or the socket's own host and refuses a port already
// held on that host; port 0 never conflicts.
int NetBind(SOCKET s, const NetAddress& address)
{
    ReadEnv();
    std::uint32_t addr = ntohl(address.addr);
    const std::uint16_t port = ntohs(address.port);
    if (g_memory) {
        MemSocket* m = FindMem(s);
        if (!m)
            return Fail(NET_ENOTSOCK);
        if (addr != 0 && addr != m->host)
            return Fail(NET_EACCES);
        for (auto& [other, o] : g_mem)
            if (other != s && o.host == m->host && o.port == port && port != 0)
                return Fail(NET_EADDRINUSE);
        m->port = port;
        return 0;
    }
    PosixSocket* p = FindPosix(s);
    if (!p)
        return Fail(NET_ENOTSOCK);
    // An address of 0 takes KORVANE_NET_BIND, which may itself be 0.
    if (addr == 0)
        addr = g_env.bind;
    // Several copies on one machine each bind their own loopback address to the port.
    const bool own = addr != 0;
    if (BindFd(p->fd, addr, port, own) != 0)
        return Fail(MapErrno(errno));
    p->bound = true;
    // Bound to one address, the socket would miss broadcasts: a companion bound to the
    // broadcast address takes them.
    if (own && port != 0) {
        // Failure to open the companion leaves the bind in place: the socket still works, without
        // broadcasts.
        const int c = OpenUdp();
        if (c >= 0 && BindFd(c, g_env.broadcast, port, true) == 0)
            p->companion = c;
        else if (c >= 0) {
            std::fprintf(stderr, "net: cannot receive broadcasts on port %u: %s\n", unsigned(port), std::strerror(errno));
            ::close(c);
        }
    }
    return 0;
}

// Events 0 stops notices. Clearing readPending lets a datagram already waiting be announced on the
// next poll.
int NetAsyncSelect(SOCKET s, int events)
{
    Notice* n = FindNotice(s);
    if (!n)
        return Fail(NET_ENOTSOCK);
    n->events = events;
    n->readPending = false;
    // A fresh selection reports a writable socket once, as Windows does.
    n->wantWrite = (events & FD_WRITE) != 0;
    return 0;
}

// A length of 0 with null data is allowed and sends an empty datagram.
int NetSendTo(SOCKET s, const void* data, int length, const NetAddress& to)
{
    ReadEnv();
    if (length < 0 || (length > 0 && !data))
        return Fail(NET_EOTHER);
    if (g_memory) {
        MemSocket* m = FindMem(s);
        if (!m)
            return Fail(NET_ENOTSOCK);
        if (m->blockSends > 0) {
            --m->blockSends;
            m->notice.wantWrite = true;
            return Fail(NET_EWOULDBLOCK);
        }
        // An unbound sender gets the next ephemeral port, so receivers can reply to it.
        if (m->port == 0)
            m->port = g_memEphemeral++;
        const NetAddress from = NetMakeAddress(m->host, m->port);
        const std::uint32_t dest = ntohl(to.addr);
        const std::uint16_t port = ntohs(to.port);
        // A broadcast reaches every socket on that port on any simulated host, including the
        // sender when it listens there.
        if (dest == 0xFFFFFFFFu || dest == g_env.broadcast) {
            if (!m->broadcast)
                return Fail(NET_EACCES);
            for (auto& [id, o] : g_mem)
                if (o.port == port)
                    MemDeliver(o, data, length, from);
            return length;
        }
        // NetBind keeps host and port unique for nonzero ports, so the first match is the only
        // one.
        for (auto& [id, o] : g_mem)
            if (o.host == dest && o.port == port) {
                MemDeliver(o, data, length, from);
                break;
            }
        return length;   // nobody listening: lost, as UDP is
    }
    PosixSocket* p = FindPosix(s);
    if (!p)
        return Fail(NET_ENOTSOCK);
    // Sends leave from the chosen local address, so that peers tell the copies apart.
    if (!p->bound && g_env.bind != 0) {
        if (BindFd(p->fd, g_env.bind, 0, false) != 0)
            return Fail(MapErrno(errno));
        p->bound = true;
    }
    const sockaddr_in dst = ToSys(to);
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE.
    const ssize_t r = ::sendto(p->fd, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&dst), sizeof(dst));
    if (r < 0) {
        g_lastError = MapErrno(errno);
        // Makes NetPoll watch POLLOUT and post FD_WRITE once the send can go on.
        if (g_lastError == NET_EWOULDBLOCK)
            p->notice.wantWrite = true;
        return SOCKET_ERROR;
    }
    return int(r);
}

// The loop repeats only when the loss generator drops a datagram; that datagram is consumed and
// the next is tried, ending in NET_EWOULDBLOCK once none are left.
int NetRecvFrom(SOCKET s, void* buffer, int size, NetAddress* from)
{
    if (size < 0 || (size > 0 && !buffer))
        return Fail(NET_EOTHER);
    for (;;) {
        if (g_memory) {
            MemSocket* m = FindMem(s);
            if (!m)
                return Fail(NET_ENOTSOCK);
            // Cleared on every read attempt, so NetPoll may post a fresh FD_READ while more
            // remain.
            m->notice.readPending = false;
            if (m->queue.empty())
                return Fail(NET_EWOULDBLOCK);
            Datagram d = std::move(m->queue.front());
            m->queue.pop_front();
            if (LoseOne())
                continue;
            const int n = int(d.data.size());
            // Copies at most size bytes but returns the full length: a 1500-byte datagram read
            // into 512 bytes copies 512 and returns 1500.
            if (n > 0 && size > 0)
                std::memcpy(buffer, d.data.data(), size_t(n < size ? n : size));
            if (from)
                *from = d.from;
            return n;
        }
        PosixSocket* p = FindPosix(s);
        if (!p)
            return Fail(NET_ENOTSOCK);
        p->notice.readPending = false;
        sockaddr_in src{};
        // MSG_TRUNC: the datagram's whole length, so that an oversized one can be refused.
        ssize_t r = RecvCounted(p->fd, buffer, size, &src, &p->drops);
        // The companion is read only when the main socket has nothing; src is cleared first so
        // nothing from the first attempt remains.
        if (r < 0 && errno == EAGAIN && p->companion >= 0) {
            src = sockaddr_in{};
            r = RecvCounted(p->companion, buffer, size, &src, &p->companionDrops);
        }
        if (r < 0)
            return Fail(MapErrno(errno));
        // Loss is applied after the read, so the dropped datagram has left the system queue.
        if (LoseOne())
            continue;
        if (from)
            *from = FromSys(src);
        return int(r);
    }
}

std::uint32_t NetDroppedCount(SOCKET s)
{
    if (g_memory) {
        const MemSocket* m = FindMem(s);
        return m ? m->drops : 0;
    }
    const PosixSocket* p = FindPosix(s);
    // Sums the counts seen on the main socket and its companion.
    return p ? p->drops + p->companionDrops : 0;
}

// Tries the in-memory host, then KORVANE_NET_BIND, then the system's route; the port in *out is
// always 0.
bool NetLocalAddressFor(SOCKET s, const NetAddress& peer, NetAddress* out)
{
    ReadEnv();
    if (!out)
        return false;
    if (g_memory) {
        MemSocket* m = FindMem(s);
        if (!m)
            return false;
        *out = NetMakeAddress(m->host, 0);
        return true;
    }
    if (g_env.bind != 0) {
        *out = NetMakeAddress(g_env.bind, 0);
        return true;
    }
    // The system's route choice: a connected UDP socket sends nothing yet knows its source.
    const int fd = OpenUdp();
    if (fd < 0)
        return false;
    const sockaddr_in dst = ToSys(peer);
    sockaddr_in src{};
    socklen_t len = sizeof(src);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&dst), sizeof(dst)) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&src), &len) == 0;
    ::close(fd);
    if (!ok)
        return false;
    *out = FromSys(src);
    // The temporary socket's port says nothing about s, so it is cleared.
    out->port = 0;
    return true;
}

const char* NetTestLobby()
{
    // An empty value counts as unset.
    const char* v = std::getenv("KORVANE_NET_LOBBY");
    return v && *v ? v : nullptr;
}

void NetPoll()
{
    // In memory, readiness is read straight from the queue, and a socket is writable again once
    // its blocked-send countdown is spent.
    if (g_memory) {
        for (auto& [s, m] : g_mem) {
            Notice& n = m.notice;
            if ((n.events & FD_READ) && !n.readPending && !m.queue.empty()) {
                n.readPending = true;
                PostSocketNotice(s, FD_READ, 0);
            }
            if ((n.events & FD_WRITE) && n.wantWrite && m.blockSends == 0) {
                n.wantWrite = false;
                PostSocketNotice(s, FD_WRITE, 0);
            }
        }
        return;
    }
    if (g_posix.empty())
        return;
    std::vector<pollfd> fds;
    std::vector<SOCKET> owners;
    for (auto& [s, p] : g_posix) {
        if (!p.notice.events)
            continue;
        short ev = 0;
        // No POLLIN while a read notice is pending, so there is one FD_READ per read.
        if ((p.notice.events & FD_READ) && !p.notice.readPending)
            ev |= POLLIN;
        if ((p.notice.events & FD_WRITE) && p.notice.wantWrite)
            ev |= POLLOUT;
        if (!ev)
            continue;
        fds.push_back({p.fd, ev, 0});
        owners.push_back(s);
        // The companion is polled for reads under the same owner, so data on either descriptor
        // raises the one socket's FD_READ.
        if (p.companion >= 0 && (ev & POLLIN)) {
            fds.push_back({p.companion, POLLIN, 0});
            owners.push_back(s);
        }
    }
    // A timeout of 0 never waits; an error or nothing ready ends the pass.
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0)
        return;
    for (size_t i = 0; i < fds.size(); ++i) {
        PosixSocket* p = FindPosix(owners[i]);
        if (!p)
            continue;
        // POLLERR counts as readable so the pending error surfaces through the next read; the
        // readPending check keeps the main socket and its companion from posting twice.
        if ((fds[i].revents & (POLLIN | POLLERR)) && !p->notice.readPending) {
            p->notice.readPending = true;
            PostSocketNotice(owners[i], FD_READ, 0);
        }
        if ((fds[i].revents & POLLOUT) && p->notice.wantWrite) {
            p->notice.wantWrite = false;
            PostSocketNotice(owners[i], FD_WRITE, 0);
        }
    }
}

// Both true and false empty the network and reset handles to 1000, ports to 40000 and the host to
// its default, so each test starts alike.
void NetUseMemory(bool on)
{
    g_memory = on;
    g_mem.clear();
    g_memNext = 1000;
    g_memEphemeral = 40000;
    g_memHost = 0x7F000001u;
}

void NetMemorySetHost(std::uint32_t hostOrderAddr) { g_memHost = hostOrderAddr; }

void NetMemoryBlockSends(SOCKET s, int n)
{
    // An unknown handle is ignored.
    if (MemSocket* m = FindMem(s))
        m->blockSends = n;
}

int NetMemoryPending(SOCKET s)
{
    MemSocket* m = FindMem(s);
    return m ? int(m->queue.size()) : 0;
}

void NetResetEnvironment()
{
    // The next ReadEnv reads the variables again, and the loss generator restarts from its seed.
    g_env = Env{};
}
