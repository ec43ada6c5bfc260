/*
 * Runs the local-network game's UDP transport and lobby. Three sockets (broadcast, a listener
 * bound to the game port, and an unbound direct one) feed a send queue that flushes whenever a
 * socket is writable, and a receive ring filled under a per-frame read share. Update calls one
 * handler per lobby state each frame: a searching client broadcasts requests and lists the tables
 * it hears, a joining client repeats its name until the host's start message, and a host lobby
 * answers, admits and times out players. CNetSession is the fixed 220-byte player table, copied
 * byte for byte into lobby messages. Most entry points do nothing until Init has succeeded.
 */
#include "net/network.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/settings.h"
#include "app/test_lobby.h"
#include "app/winmain.h"
#include "locations/location_director.h"
#include "locations/pilot_profile.h"
#include "menus/network_pages.h"
#include "menus/pilots_page.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include "world/game_clock.h"

CNetwork g_Network;
// Stays 0 until a host enters NET_HOST_STARTING or a client takes the seed from a start message.
unsigned g_NetRandomSeed = 0;
// Real milliseconds by default; the lobby's time-outs and last-heard stamps are read from it, so
// replacing it changes both.
uint32_t (*g_NetLobbyClock)() = timeGetTime;

namespace {

// Formats one integer error code into the box text (cut at 127 characters) and returns 1, so
// callers can assign the result straight to their failure flag.
int FailBox(const char* format, int error)
{
    char text[128];
    std::snprintf(text, sizeof text, format, error);
    ShowMessage(text, "Network error!", MB_OK | MB_ICONWARNING);
    return 1;
}

// A join request carries the name and its terminator, nothing else: printable text. The
// table keeps 15 characters of it, as this game's own client sends.
bool ReadJoinName(const uint8_t* p, int n, char (&name)[kNetNameSize])
{
    // Refuses anything but exactly one terminator in the last byte: n=6 passes five characters
    // plus the 0, while a 0 earlier, a missing final 0 or n<2 fails.
    if (n < 2 || p[n - 1] != 0 || std::memchr(p, 0, size_t(n - 1)))
        return false;
    // A longer name is cut rather than refused: for n=21 (20 characters), kept is 15 and name[15]
    // ends it.
    const size_t kept = std::min(size_t(n - 1), size_t(kNetNameSize - 1));
    std::memcpy(name, p, kept);
    name[kept] = 0;
    return IsValidPilotName(name);
}

} // namespace

uint32_t NetSince(uint32_t* stamp, uint32_t now)
{
    // The wrapped subtraction gives the true gap across a counter wrap: stamp 0xFFFFFFF0 and now
    // 0x10 give d=32.
    const int32_t d = int32_t(now - *stamp);   // signed: a counter wrap still subtracts right
    if (d >= 0)
        return uint32_t(d);
    *stamp = now;
    return 0;
}

// ---- Session table ----

bool NetSameHost(const NetAddress& a, const NetAddress& b)
{
    // Only the IPv4 address is compared, so the same host seen from another port counts as the
    // same entry.
    return a.addr == b.addr;
}

void CNetSession::Init()
{
    // playerIds is left untouched, so a host's server id kept in playerIds[0] survives a reset.
    std::memset(text, 0, sizeof(text));
    maxPlayers = 2;
    playerCount = 0;
    menuChoice = 0;
    hostIndex = -1;
    std::memset(names, 0, sizeof(names));
    std::memset(addresses, 0, sizeof(addresses));
    std::memset(lastHeard, 0, sizeof(lastHeard));
    role = -1;
    ownIndex = -1;
}

void CNetSession::TouchAll()
{
    const uint32_t now = g_GameClock.NowMs();
    for (uint32_t& t : lastHeard)
        t = now;
}

NetAddress CNetSession::Address(int index) const
{
    NetAddress a;
    if (index >= 0 && index < kNetMaxPlayers)
        std::memcpy(&a, addresses[index], sizeof a);
    return a;
}

void CNetSession::SetAddress(int index, const NetAddress& address)
{
    if (index >= 0 && index < kNetMaxPlayers)
        std::memcpy(addresses[index], &address, sizeof address);
}

int CNetSession::FindIndexByAddress(const NetAddress& address) const
{
    // Both bounds are checked so a table with a corrupt playerCount never reads past the four
    // entries.
    for (int i = 0; i < playerCount && i < kNetMaxPlayers; ++i)
        if (NetSameHost(Address(i), address))
            return i;
    return -1;
}

int CNetSession::FindPlayerIdByAddress(const NetAddress& address) const
{
    const int i = FindIndexByAddress(address);
    // Maps a table index to the player id held for it; before the game starts, entry 0's id is the
    // host's server id rather than a player number.
    return i < 0 ? -1 : playerIds[i];
}

int CNetSession::FindIndexById(int id) const
{
    for (int i = 0; i < playerCount && i < kNetMaxPlayers; ++i)
        if (playerIds[i] == id)
            return i;
    return -1;
}

const NetAddress* CNetSession::FindAddressById(int id) const
{
    for (int i = 0; i < playerCount && i < kNetMaxPlayers; ++i)
        if (playerIds[i] == id)
            return reinterpret_cast<const NetAddress*>(addresses[i]);
    return nullptr;
}

void CNetSession::AddPlayer(const char* name, const NetAddress& address, uint32_t now)
{
    // A player already in the table is only refreshed, even when the table is full.
    const int known = FindIndexByAddress(address);
    if (known >= 0) {
        lastHeard[known] = now;
        return;
    }
    // The session's own maxPlayers bounds the table as well as the array size; a negative count
    // from a bad table also adds nothing.
    if (playerCount >= maxPlayers || playerCount >= kNetMaxPlayers || playerCount < 0)
        return;
    const int i = playerCount++;
    // Clearing first guarantees the terminator: strncpy writes at most 15 bytes, and the 16th
    // stays 0.
    std::memset(names[i], 0, kNetNameSize);
    std::strncpy(names[i], name ? name : "", kNetNameSize - 1);
    SetAddress(i, address);
    lastHeard[i] = now;
}

void CNetSession::RemoveIndex(int index)
{
    if (index < 0 || index >= playerCount || index >= kNetMaxPlayers)
        return;
    // Later entries shift down one place, so every index above the removed one drops by one and
    // callers holding indexes must account for it.
    for (int j = index; j + 1 < playerCount && j + 1 < kNetMaxPlayers; ++j) {
        std::memcpy(names[j], names[j + 1], kNetNameSize);
        // 16 is the size of one stored address row.
        std::memcpy(addresses[j], addresses[j + 1], 16);
        lastHeard[j] = lastHeard[j + 1];
        playerIds[j] = playerIds[j + 1];
    }
    --playerCount;
    // The freed last row is zeroed so a stale name or address cannot be found by the address or id
    // searches.
    std::memset(names[playerCount], 0, kNetNameSize);
    std::memset(addresses[playerCount], 0, 16);
    lastHeard[playerCount] = 0;
}

void CNetSession::RemovePlayer(const NetAddress& address)
{
    // The table never drops its last entry, which is the host's own.
    if (playerCount <= 1)
        return;
    RemoveIndex(FindIndexByAddress(address));
}

// The session text: a 16-character server name needs its terminator too, so the map index
// (below 99) takes two bytes at the end.
void CNetSession::SetServerName(const char* name)
{
    // Clears bytes 0 to 16, so byte 16 stays the terminator even when the name is 16 characters
    // long.
    std::memset(text, 0, 17);
    std::strncpy(text, name ? name : "", 16);
}

void CNetSession::SetOwnerName(const char* name)
{
    // The owner name takes bytes 17 to 32; at most 15 characters are copied, so byte 32 stays 0.
    std::memset(text + 17, 0, 16);
    std::strncpy(text + 17, name ? name : "", 15);
}

int32_t CNetSession::MapIndex() const
{
    // Bytes 34 and 35 form a little-endian int16, sign-extended: 0x05,0x00 reads as 5 while
    // 0xFF,0xFF reads as -1, which Sanitise refuses.
    return int32_t(int16_t(uint16_t(uint8_t(text[34]) | uint8_t(text[35]) << 8)));
}

void CNetSession::SetMapIndex(int32_t index)
{
    // Only the low 16 bits are kept; 300 is stored as 0x2C,0x01.
    text[34] = char(uint8_t(index));
    text[35] = char(uint8_t(uint32_t(index) >> 8));
}

bool CNetSession::Sanitise(bool started)
{
    // The terminators are forced before any range check, so even a refused table holds terminated
    // strings.
    text[16] = 0;
    text[32] = 0;
    for (auto& n : names)
        n[kNetNameSize - 1] = 0;
    if (maxPlayers < 2 || maxPlayers > kNetMaxPlayers)
        return false;
    if (playerCount < 1 || playerCount > maxPlayers)
        return false;
    if (hostIndex < -1 || hostIndex >= playerCount || ownIndex < -1 || ownIndex >= playerCount)
        return false;
    // The map index must name one of NetworkMapCount() maps, and menuChoice only takes 0, 1 or 2.
    if (MapIndex() < 0 || MapIndex() >= NetworkMapCount() || menuChoice < 0 || menuChoice > 2)
        return false;
    if (started) {
        // The start names this copy's own client entry and numbers the players.
        if (ownIndex < 1)
            return false;
        // Ids must equal table indexes, as StartGame numbers them; any other numbering refuses the
        // start.
        for (int i = 0; i < playerCount; ++i)
            if (playerIds[i] != i)
                return false;
    }
    return true;
}

// ---- Transport ----

void CNetwork::ResetState()
{
    lobbyState = NET_NONE;
    // The sockets are only forgotten here, not closed, so this belongs before Init or after
    // Shutdown.
    broadcastSocket = listenSocket = directSocket = INVALID_SOCKET;
    initialised = 0;
}

int CNetwork::Init()
{
    if (initialised)
        return 0;
    // A second Init after success returns 0 without touching the open sockets.
    if (NetStartup() != 0)
        return ShowMessage("WSAStartup failed!", "Network error!", MB_OK | MB_ICONWARNING), 1;
    int failed = 0;
    broadcastSocket = NetSocket();
    if (broadcastSocket == INVALID_SOCKET)
        failed = FailBox("Failed to create socket!\nError: %d", NetLastError());
    else {
        // Reads and writes on each socket are reported as notices; OnReceive and SetSocketWritable
        // answer them.
        NetAsyncSelect(broadcastSocket, FD_READ | FD_WRITE);
        if (NetSetBroadcast(broadcastSocket, 1) != 0)
            failed = FailBox("setsockopt() failed!\nError: %d", NetLastError());
    }
    // The broadcast address is built even on failure; the flag set next lets the first queued send
    // go out at once.
    broadcastAddress = NetMakeAddress(NetBroadcastAddress(), kNetPort);
    broadcastWritable = 1;
    if (!failed) {
        listenSocket = NetSocket();
        if (listenSocket == INVALID_SOCKET)
            failed = FailBox("Failed to create socket!\nError: %d", NetLastError());
        else {
            NetAsyncSelect(listenSocket, FD_READ | FD_WRITE);
            // Only the listening socket is bound, on any local address at the game port; the
            // direct socket gets whatever port the system assigns on first send.
            listenAddress = NetMakeAddress(0, kNetPort);
            if (NetBind(listenSocket, listenAddress) != 0)
                failed = FailBox("bind() socket failed!\nError: %d", NetLastError());
        }
        listenWritable = 1;
    }
    if (!failed) {
        directSocket = NetSocket();
        if (directSocket == INVALID_SOCKET)
            failed = FailBox("Failed to create socket!\nError: %d", NetLastError());
        else
            NetAsyncSelect(directSocket, FD_READ | FD_WRITE);
        directWritable = 1;
    }
    if (failed) {
        // A failed start closes what it opened, so that a second try can bind again.
        for (SOCKET* s : {&broadcastSocket, &listenSocket, &directSocket})
            if (*s != INVALID_SOCKET) {
                NetClose(*s);
                *s = INVALID_SOCKET;
            }
        NetCleanup();
        return 1;
    }
    // Everything left from an earlier session (queues, table, logs, pending orders, unit tracks)
    // is reset only after all three sockets exist.
    sendCount = 0;
    ClearReceived();
    readsThisFrame = readsDeferred = 0;
    session.Init();
    keepAliveTime = 0;
    lobbyState = NET_NONE;
    // A new session: nothing its members send is weighed by what the last one's sent.
    for (auto& kind : remoteLogs)
        for (NetLogRate& l : kind)
            l = NetLogRate();
    for (NetLogRate& l : refusedLogs)
        l = NetLogRate();
    std::memset(refusedPaths, 0, sizeof refusedPaths);
    pendingCount = 0;
    tracks.clear();
    for (int i = 0; i < kNetMaxPlayers; ++i)
        memberHeardAt[i] = 0, lostShots[i] = kNetLostShotStart;
    initialised = 1;
    return 0;
}

void CNetwork::Shutdown()
{
    if (!initialised)
        return;
    // SetState(NET_NONE) composes and queues the leave message for the current lobby state, so it
    // must run while the sockets are still open.
    SetState(NET_NONE);
    FlushLogs(true);
    // The leave messages go out before the sockets close.
    FlushSendQueue();
    for (SOCKET* s : {&broadcastSocket, &listenSocket, &directSocket})
        if (*s != INVALID_SOCKET) {
            NetClose(*s);
            *s = INVALID_SOCKET;
        }
    NetCleanup();
    // Whatever FlushSendQueue could not send is discarded with the sockets.
    sendCount = 0;
    ClearReceived();
    initialised = 0;
}

void CNetwork::SetPayload(const void* bytes, int n)
{
    if (n < 0 || n > kNetMaxPayload) {
        // Never cut: a cut message would read as a valid shorter one.
        DebugOutF("Network: a payload of %d bytes is refused", n);
        ++refusedMessages;
        // A zero length makes QueueSend ignore the message, so a refused payload sends nothing.
        outgoingLength = 0;
        return;
    }
    if (n > 0)
        std::memcpy(outgoing + 1, bytes, size_t(n));
    // The length includes the type byte: a 16-byte payload gives 17.
    outgoingLength = n + 1;
}

void CNetwork::Compose(int type, const void* payload, int n)
{
    // The type byte is written even when the payload is refused; only the length decides whether
    // anything goes out.
    outgoing[0] = uint8_t(type);
    SetPayload(payload, n);
}

void CNetwork::QueueSend(SOCKET socket, const NetAddress& destination)
{
    if (outgoingLength < 1 || outgoingLength > kNetMessageSize)
        return;
    // The queue keeps the newest 128 messages: the oldest is dropped and the rest shift down
    // before the new one is appended.
    if (sendCount >= kNetQueueSize) {
        DebugOut("Network: the send queue is full, its oldest message is dropped");
        RemoveQueuedSend(0);
    }
    CNetSendEntry& e = sendQueue[sendCount++];
    // The whole buffer is copied, so the entry stays valid after the next Compose overwrites
    // outgoing.
    std::memcpy(e.data, outgoing, kNetMessageSize);
    e.length = outgoingLength;
    e.socket = socket;
    e.to = destination;
    // Family and port are forced, so every message goes to the game port whatever port the
    // destination carried.
    e.to.family = NET_AF_INET;
    e.to.port = NetHtons(kNetPort);
    // Sending is attempted at once; only a blocked socket leaves the entry queued.
    FlushSendQueue();
}

void CNetwork::RemoveQueuedSend(int index)
{
    if (index < 0 || index >= sendCount)
        return;
    // Later entries move up one place, keeping the send order.
    for (int i = index; i + 1 < sendCount; ++i)
        sendQueue[i] = sendQueue[i + 1];
    --sendCount;
}

void CNetwork::FlushSendQueue()
{
    int i = 0;
    while (i < sendCount) {
        CNetSendEntry& e = sendQueue[i];
        if (!IsSocketWritable(e.socket)) {
            ++i;
            continue;
        }
        const int r = NetSendTo(e.socket, e.data, e.length, e.to);
        if (r == e.length) {
            // Removal shifts the next entry into slot i, so i is not advanced.
            RemoveQueuedSend(i);
            continue;
        }
        if (r == SOCKET_ERROR && NetLastError() == NET_EWOULDBLOCK) {
            // Blocked: this socket waits for FD_WRITE; the others go on.
            SetSocketWritable(e.socket, 0);
            ++i;
            continue;
        }
        // A hard error (no route, refused) would never clear with FD_WRITE: the message is
        // lost as UDP loses it, and the socket stays usable.
        DebugOutF("Network: sendto failed (error %d), the message is dropped", r == SOCKET_ERROR ? NetLastError() : 0);
        RemoveQueuedSend(i);
    }
}

void CNetwork::SetSocketWritable(SOCKET socket, int flag)
{
    if (socket == INVALID_SOCKET)
        return;
    if (socket == broadcastSocket)
        broadcastWritable = flag;
    else if (socket == listenSocket)
        listenWritable = flag;
    else if (socket == directSocket)
        directWritable = flag;
    else
        return;
    // Regaining write access flushes at once, so messages waiting for that socket go out without
    // waiting for another send.
    if (flag && initialised)
        FlushSendQueue();
}

int CNetwork::IsSocketWritable(SOCKET socket) const
{
    if (socket == INVALID_SOCKET)
        return 0;
    if (socket == broadcastSocket)
        return broadcastWritable;
    if (socket == listenSocket)
        return listenWritable;
    if (socket == directSocket)
        return directWritable;
    return 0;
}

void CNetwork::OnReceive(SOCKET socket)
{
    // Only the three sockets this object owns are read; any other handle is ignored.
    if (!initialised || socket == INVALID_SOCKET ||
        (socket != broadcastSocket && socket != listenSocket && socket != directSocket))
        return;
    // A bounded number of reads: what is left raises the next notice, or waits for the
    // next frame once this one has read its share.
    for (int n = 0; n < kNetReadsPerNotice; ++n) {
        // In a game a full queue reads no more: what waits on the socket is read once the step
        // has handled the queue (a long frame, or a map loading, pushes nothing out).
        if (readsThisFrame >= readShare ||
            (receiveCount >= kNetQueueSize && (lobbyState == NET_CLIENT_IN_GAME || lobbyState == NET_HOST_IN_GAME))) {
            // The socket's notice is left unanswered; StartFrameReads reads it again next frame.
            readsDeferred = 1;
            return;
        }
        CNetReceiveEntry e;
        // SOCKET_ERROR, including a would-block when the socket is empty, ends this notice's
        // reads.
        const int r = NetRecvFrom(socket, e.data, kNetMessageSize, &e.from);
        if (r == SOCKET_ERROR)
            break;
        ++readsThisFrame;
        // Who sends what is read: a flood's sender is named when the socket drops datagrams.
        const int from = session.FindIndexByAddress(e.from);
        // Senders outside the table are counted in the extra last slot.
        ++readsFrom[from >= 0 && from < kNetMaxPlayers ? from : kNetMaxPlayers];
        // An empty datagram still used up one read of the share.
        if (r < 1)
            continue;   // an empty datagram carries nothing; the rest still waits
        if (r > kNetMessageSize) {
            ++refusedDatagrams;
            RateLimitedLine(oversizeLog, "Network: a datagram over %d bytes refused (the last of %d bytes)", kNetMessageSize, r);
            continue;
        }
        e.length = r;
        PushReceived(e);
    }
}

void CNetwork::NoteSocketDrops()
{
    // Once a second at most: what the sockets dropped since the last line, and the member
    // that sent most of what was read meanwhile. No game outruns a flood; the log names it.
    const uint32_t now = timeGetTime();
    // Unsigned subtraction keeps the once-a-second gate correct across a wrap of timeGetTime.
    if (now - dropsLoggedAt < 1000)
        return;
    uint32_t drops = 0;
    for (SOCKET s : {broadcastSocket, listenSocket, directSocket})
        if (s != INVALID_SOCKET)
            drops += NetDroppedCount(s);
    // Only growth is reported; a lower total after the sockets are remade just sets the new base
    // below.
    if (drops > socketDrops) {   // new sockets count from 0 again
        int top = 0, read = 0;
        for (int i = 0; i <= kNetMaxPlayers; ++i) {
            read += readsFrom[i];
            // Ties keep the lower index, and the extra slot wins only with strictly more reads
            // than every member.
            top = readsFrom[i] > readsFrom[top] ? i : top;
        }
        // Until the game starts the first id holds the host's own id, not a player's number.
        const bool inGame = lobbyState == NET_CLIENT_IN_GAME || lobbyState == NET_HOST_IN_GAME;
        if (top < kNetMaxPlayers && top < session.playerCount)
            DebugOutF("Network: %u datagrams lost on a full socket; player %d sent %d of the %d read", drops - socketDrops,
                      inGame ? session.playerIds[top] + 1 : top + 1, readsFrom[top], read);
        else
            DebugOutF("Network: %u datagrams lost on a full socket; %d of the %d read came from outside the game",
                      drops - socketDrops, readsFrom[top], read);
    }
    // Stamps and counters are updated even without a line, so the next report covers only the
    // following second.
    socketDrops = drops;
    dropsLoggedAt = now;
    for (int& n : readsFrom)
        n = 0;
}

void CNetwork::PushReceived(const CNetReceiveEntry& e)
{
    if (receiveCount >= kNetQueueSize) {
        // The oldest makes room: a step of the ring, whatever the flood.
        receiveHead = (receiveHead + 1) % kNetQueueSize;
        --receiveCount;
        ++receiveOverflows;
        RateLimitedLine(overflowLog, "Network: the receive queue is full: its oldest message dropped (%d so far)",
                        receiveOverflows);
    }
    // The tail lies receiveCount places after the head, modulo the ring: head 120 with 10 waiting
    // writes slot 2.
    receiveQueue[(receiveHead + receiveCount) % kNetQueueSize] = e;
    ++receiveCount;
}

void CNetwork::StartFrameReads()
{
    const uint32_t now = timeGetTime(), ms = now - readFrameAt;
    readFrameAt = now;
    // The share is 8 reads per elapsed millisecond, capped at 128 from 16 ms on: 5 ms gives 40, 0
    // ms counts as 1 ms and gives 8.
    readShare = ms >= uint32_t(kNetReadsPerFrame / kNetReadsPerMs) ? kNetReadsPerFrame
                                                                    : (ms > 0 ? int(ms) : 1) * kNetReadsPerMs;
    readsThisFrame = 0;
    if (!readsDeferred)
        return;
    // Their notices were taken without a read: no new one comes until a read.
    readsDeferred = 0;
    // Each socket is read again, since a deferred notice would not be repeated by the system until
    // a read.
    for (SOCKET s : {broadcastSocket, listenSocket, directSocket})
        OnReceive(s);
}

int CNetwork::PopReceived()
{
    if (receiveCount <= 0)
        return 0;
    // The message is copied into incoming before its slot is freed, so later pushes cannot
    // overwrite it.
    incoming = receiveQueue[receiveHead];
    DropReceived();
    return incoming.length;
}

void CNetwork::DropReceived()
{
    if (receiveCount <= 0)
        return;
    receiveHead = (receiveHead + 1) % kNetQueueSize;
    // An empty ring restarts at slot 0.
    if (--receiveCount == 0)
        receiveHead = 0;
}

void CNetwork::ClearReceived()
{
    receiveCount = 0;
    receiveHead = 0;
}

void CNetwork::SendToEntry(int index)
{
    // Sends the current outgoing message to one table entry; out-of-range indexes send nothing.
    if (index < 0 || index >= session.playerCount || index >= kNetMaxPlayers)
        return;
    QueueSend(directSocket, session.Address(index));
}

void CNetwork::SendToClients(const NetAddress* except)
{
    for (int i = 0; i < session.playerCount && i < kNetMaxPlayers; ++i) {
        // The entry whose id is this copy's own is skipped, so a host never sends to itself.
        if (session.playerIds[i] == session.ownIndex)
            continue;
        const NetAddress a = session.Address(i);
        // except lets a relay skip the member the message came from.
        if (except && NetSameHost(a, *except))
            continue;
        QueueSend(directSocket, a);
    }
}

// ---- Lobby ----

void CNetwork::SetState(int state)
{
    if (!initialised)
        return;
    if (state >= NET_CLIENT_SEARCHING && state <= NET_HOST_IN_GAME) {
        // The host's seed is taken once, on entering NET_HOST_STARTING; StartGame then sends it to
        // every client.
        if (state == NET_HOST_STARTING)
            g_NetRandomSeed = timeGetTime();
        lobbyState = state;
        return;
    }
    if (state == NET_NONE) {
        // LeaveSession reads the old lobbyState, so it must run before the state is cleared.
        LeaveSession();
        lobbyState = NET_NONE;
        ClearReceived();
    }
}

void CNetwork::LeaveSession()
{
    switch (lobbyState) {
    case NET_HOST_LOBBY:
        // A bare type 0 broadcast tells searching clients the lobby is gone; UpdateSearching
        // removes the server on it.
        Compose(0, nullptr, 0);
        QueueSend(broadcastSocket, broadcastAddress);
        break;
    case NET_CLIENT_JOINING:
        Compose(0, nullptr, 0);
        // Sent to entry 0, the host, which drops the sender from its lobby table on this message.
        SendToEntry(0);
        break;
    case NET_CLIENT_IN_GAME:
    case NET_HOST_IN_GAME: {
        const bool host = lobbyState == NET_HOST_IN_GAME;
        // Host 8 or client 6, plus one when g_MissionResult is 0: a client leaving with result 0
        // sends type 7.
        const int type = (host ? 8 : 6) + (g_MissionResult == 0 ? 1 : 0);
        int own = -1;
        for (int i = 0; i < session.playerCount && i < kNetMaxPlayers; ++i)
            if (session.playerIds[i] == session.ownIndex)
                own = i;
        // If no entry carries this copy's id, ownIndex is taken as an index directly.
        if (own < 0)
            own = session.ownIndex;
        const NetAddress a = session.Address(own);
        // The payload is the 16-byte address of this copy's entry.
        Compose(type, &a, 16);
        if (host)
            SendToClients(nullptr);
        else if (session.hostIndex != -1)
            SendToEntry(0);
        break;
    }
    default:
        break;
    }
}

void CNetwork::Update()
{
    // The test lobby step runs only for the global instance, and before the initialised check, so
    // it may itself start the network.
    if (this == &g_Network && NetTestLobby())
        TestLobbyStep();
    if (!initialised)
        return;
    StartFrameReads();
    NoteSocketDrops();
    switch (lobbyState) {
    case NET_CLIENT_SEARCHING: UpdateSearching(); break;
    case NET_CLIENT_JOINING: UpdateJoining(); break;
    case NET_HOST_LOBBY: UpdateHostLobby(); break;
    case NET_HOST_STARTING: StartGame(); break;
    case NET_CLIENT_IN_GAME:
    case NET_HOST_IN_GAME: ProcessGameMessages(); break;
    default:
        // States with no handler drain the ring so messages do not pile up.
        ClearReceived();
        break;
    }
}

void CNetwork::UpdateSearching()
{
    // A search request is broadcast every frame, and hosts answer it directly.
    Compose(1, nullptr, 0);
    QueueSend(broadcastSocket, broadcastAddress);
    while (PopReceived() > 0) {
        const int type = incoming.data[0];
        if (type == 3) {
            // A table reply must be exactly the type byte plus 220 bytes; any other size is
            // skipped.
            if (incoming.length != 1 + int(sizeof(CNetSession)))
                continue;
            CNetSession record;
            std::memcpy(&record, incoming.data + 1, sizeof record);
            if (!record.Sanitise(false))
                continue;
            // Entry 0 becomes the address the reply came from, not whatever the table itself
            // carried.
            record.SetAddress(0, incoming.from);
            if (!UpdateLanServer(record))
                AddLanServer(record);
        } else if (type == 0 && incoming.length == 1) {
            // The host closed its lobby: no table comes with it, only its address.
            CNetSession record;
            // The host's address is the only content of this record: server id 0 and a single
            // entry.
            record.Init();
            record.SetServerId(0);
            record.playerCount = 1;
            record.SetAddress(0, incoming.from);
            RemoveLanServer(record);
        }
    }
}

void CNetwork::UpdateJoining()
{
    const uint32_t now = g_NetLobbyClock();
    char name[kNetNameSize] = {};
    // At most 15 characters plus the terminator, matching what the host's ReadJoinName expects.
    std::snprintf(name, sizeof name, "%.15s", g_PlayerName);
    Compose(2, name, int(std::strlen(name)) + 1);
    // The join goes out every frame; the host answers each with its table, and those answers keep
    // this client's wait from timing out.
    SendToEntry(0);
    const NetAddress host = session.Address(0);
    // Stopping at a state change leaves later messages in the ring for the in-game step.
    while (lobbyState == NET_CLIENT_JOINING && PopReceived() > 0) {
        // Only messages from entry 0's address, the host, are read.
        if (!NetSameHost(incoming.from, host))
            continue;
        const int type = incoming.data[0];
        if (type == 3 && incoming.length == 1 + int(sizeof(CNetSession))) {
            CNetSession table;
            std::memcpy(&table, incoming.data + 1, sizeof table);
            if (!table.Sanitise(false))
                continue;
            // The whole table is replaced, then entry 0 is re-pointed at the sender, keeping the
            // host's address as this client sees it.
            session = table;
            session.SetAddress(0, incoming.from);
            session.lastHeard[0] = now;
            // The host's answer is its announcement too: the page keeps listing the server
            // being joined instead of dropping it 2 s after the search stopped.
            UpdateLanServer(session);
        } else if (type == 4 && incoming.length == 5 + int(sizeof(CNetSession))) {
            CNetSession table;
            uint32_t seed;
            std::memcpy(&seed, incoming.data + 1, 4);
            std::memcpy(&table, incoming.data + 5, sizeof table);
            if (!table.Sanitise(true))
                continue;
            g_NetRandomSeed = seed;
            session = table;
            session.SetAddress(0, incoming.from);
            session.lastHeard[0] = now;
            session.role = 1;
            lobbyState = NET_CLIENT_IN_GAME;
            keepAliveTime = 0;
            BeginGame();
            DebugOutF("Network: joined the game as player %d of %d", session.ownIndex + 1, session.playerCount);
        } else if (type == 0 && incoming.length == 1) {
            // A refusal or a closed lobby drops the server from the list and returns to searching.
            RemoveLanServer(session);
            lobbyState = NET_CLIENT_SEARCHING;
            DebugOut("Network: the host refused or closed the game");
        }
    }
    // More than 2000 ms without a table or start from the host gives up the join.
    if (lobbyState == NET_CLIENT_JOINING && NetSince(&session.lastHeard[0], now) > 2000) {
        RemoveLanServer(session);
        lobbyState = NET_CLIENT_SEARCHING;
    }
}

void CNetwork::SetOwnHostAddress(const NetAddress& peer)
{
    // Entry 0 is this host: its address as the peers see it.
    NetAddress own;
    // The address is changed only when the local lookup succeeds.
    if (NetLocalAddressFor(directSocket, peer, &own))
        session.SetAddress(0, own);
}

void CNetwork::UpdateHostLobby()
{
    const uint32_t now = g_NetLobbyClock();
    // Running from the end keeps the downward shift of RemoveIndex from skipping an entry; entry
    // 0, the host, is never timed out.
    for (int i = session.playerCount - 1; i >= 1; --i)
        if (NetSince(&session.lastHeard[i], now) > 2000) {
            DebugOutF("Network: player %d stopped answering and leaves the lobby", i + 1);
            session.RemoveIndex(i);
        }
    session.lastHeard[0] = now;
    while (PopReceived() > 0) {
        const int type = incoming.data[0];
        if (type == 1 && incoming.length == 1) {
            Compose(3, &session, sizeof session);
            // A searching client gets the table sent directly to its own address.
            QueueSend(directSocket, incoming.from);
        } else if (type == 2) {
            char name[kNetNameSize] = {};
            if (!ReadJoinName(incoming.data + 1, incoming.length - 1, name)) {
                ++refusedJoins;
                const uint8_t* a = reinterpret_cast<const uint8_t*>(&incoming.from.addr);
                RateLimitedLine(joinLog, "Network: a join of %d bytes from %u.%u.%u.%u is not a player's name: refused (%d so far)",
                                incoming.length, a[0], a[1], a[2], a[3], refusedJoins);
                continue;
            }
            const int known = session.FindIndexByAddress(incoming.from);
            // A player already in the table is answered even when the table is full.
            if (known < 0 && session.playerCount >= session.maxPlayers) {
                // A full session says so, instead of leaving the client asking.
                Compose(0, nullptr, 0);
                QueueSend(directSocket, incoming.from);
                continue;
            }
            if (known < 0) {
                // The host's own address is taken as the newcomer sees it, so the table carries an
                // address the peers can reach.
                SetOwnHostAddress(incoming.from);
                DebugOutF("Network: \"%s\" joins the lobby", name);
            }
            // For a known player this only refreshes its last-heard time, which is what keeps it
            // from timing out.
            session.AddPlayer(name, incoming.from, now);
            Compose(3, &session, sizeof session);
            QueueSend(directSocket, incoming.from);
        } else if (type == 0 && incoming.length == 1) {
            // Only entries above 0 are removed, so no message can remove the host's own entry.
            if (session.FindIndexByAddress(incoming.from) > 0)
                session.RemovePlayer(incoming.from);
        }
    }
}

void CNetwork::SendStart(int index)
{
    // Each client's copy of the table names its own entry; StartGame sets ownIndex back to 0 for
    // the host afterwards.
    session.ownIndex = index;
    uint8_t payload[4 + sizeof(CNetSession)];
    std::memcpy(payload, &g_NetRandomSeed, 4);
    std::memcpy(payload + 4, &session, sizeof session);
    // 224 bytes of payload plus the type byte give the 225 bytes UpdateJoining requires.
    Compose(4, payload, int(sizeof payload));
    SendToEntry(index);
}

void CNetwork::StartGame()
{
    session.hostIndex = 0;
    // Ids are set equal to indexes, the numbering Sanitise(true) demands on each client.
    for (int i = 0; i < kNetMaxPlayers; ++i)
        session.playerIds[i] = i;
    if (session.playerCount > 1)
        SetOwnHostAddress(session.Address(1));
    // The start goes out twice: a client that misses both asks again and is answered in
    // the game (see the in-game step).
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i < session.playerCount && i < kNetMaxPlayers; ++i)
            SendStart(i);
    session.ownIndex = 0;
    session.role = 0;
    // Switching to NET_HOST_IN_GAME here means StartGame runs only once per start.
    lobbyState = NET_HOST_IN_GAME;
    keepAliveTime = 0;
    BeginGame();
    DebugOutF("Network: the game starts with %d players", session.playerCount);
}
