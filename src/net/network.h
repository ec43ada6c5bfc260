// The local-network game: UDP transport, sessions and in-game messages.
#pragma once
#include <cstdint>
#include <vector>

#include "app/log_rate.h"
#include "net/net_codec.h"
#include "platform/net/socket.h"

class CGameObject;
class CUnit;

constexpr int kNetPort = 5150;
constexpr int kNetMessageSize = 512;           // type byte and payload
constexpr int kNetMaxPayload = kNetMessageSize - 1;
constexpr int kNetQueueSize = 128;
constexpr int kNetNameSize = 16;
// A flood must not hold the frame: at most this many datagrams are read per socket notice,
// and per frame as many as 8 per millisecond the last frame took (a flood then costs a
// frame the same small share at any frame rate), never more than a queue's worth (more
// would only push out what was just read).
constexpr int kNetReadsPerNotice = 32;
constexpr int kNetReadsPerMs = 8;
constexpr int kNetReadsPerFrame = kNetQueueSize;

// The session table: the players of a network game. 220 bytes, the same in memory and
// in the lobby messages.
struct CNetSession {
    char text[36] = {};           // server name (16 + end), owner name (15 + end), map index (int16 at 34)
    int32_t maxPlayers = 2;
    int32_t playerCount = 0;
    int32_t menuChoice = 0;       // the network page's choice: the resources level
    int32_t hostIndex = -1;
    char names[4][16] = {};
    uint8_t addresses[4][16] = {};
    uint32_t lastHeard[4] = {};
    int32_t role = -1;            // -1 not in a game, 0 host, 1 client
    int32_t ownIndex = -1;        // this copy's own entry, the owner of its units
    int32_t playerIds[4] = {};

    // Empty table, no game: maximum 2, host and own index -1 (the ids stay).
    void Init();
    // Every player's last-heard time := now (after a load, which takes real time).
    void TouchAll();
    // now: the clock the caller keeps its times on (real time in the lobby).
    void AddPlayer(const char* name, const NetAddress& address, uint32_t now);
    void RemovePlayer(const NetAddress& address);
    void RemoveIndex(int index);
    int FindIndexByAddress(const NetAddress& address) const;
    int FindPlayerIdByAddress(const NetAddress& address) const;
    int FindIndexById(int id) const;
    const NetAddress* FindAddressById(int id) const;
    NetAddress Address(int index) const;
    void SetAddress(int index, const NetAddress& address);

    // The network page's view of the session text.
    const char* ServerName() const { return text; }
    const char* OwnerName() const { return text + 17; }
    void SetServerName(const char* name);
    void SetOwnerName(const char* name);
    int32_t MapIndex() const;
    void SetMapIndex(int32_t index);
    // Each host's own id, kept in the first player id until the game starts.
    int32_t ServerId() const { return playerIds[0]; }
    void SetServerId(int32_t id) { playerIds[0] = id; }
    // Every text field terminated; false when a count or index is out of range.
    bool Sanitise(bool started);
};
static_assert(sizeof(CNetSession) == 220, "the session table travels as 220 bytes");

// The two IPv4 addresses are the same player (ports do not count).
bool NetSameHost(const NetAddress& a, const NetAddress& b);
// Milliseconds since a stamp. A stamp later than now (the clock went back) counts as just
// now, and is moved to now, so that a time-out still runs from there.
uint32_t NetSince(uint32_t* stamp, uint32_t now);

// The network's rate-limited lines (kept under their old name for its callers).
using NetLogRate = LogRate;

struct CNetSendEntry {
    uint8_t data[kNetMessageSize];
    int32_t length;
    SOCKET socket;
    NetAddress to;
};

struct CNetReceiveEntry {
    uint8_t data[kNetMessageSize];
    int32_t length;
    NetAddress from;
};

// What message 21 carries besides the speaking ship (the second object of
// SendObjectMessage).
struct NetChatText {
    int32_t recipient;     // player id, -1 everyone
    int32_t speakerId;     // the speaking ship's object id
    const char* text;
};

// Lines a remote member can cause, each written at most once a second per player it names.
enum NetRemoteLog {
    NETLOG_HIT,
    NETLOG_STATION_JOINS,
    NETLOG_UNIT_JOINS,
    NETLOG_CHAT,
    NETLOG_UNIT_REFUSED,
    NETLOG_BULLET_REFUSED,
    NETLOG_HIT_REFUSED,
    NETLOG_VALUE_REFUSED,
    NETLOG_ORDER_LOST,
    NETLOG_LOADER,   // the loaders' own lines about a unit of that player
    NETLOG_KINDS
};

// An order, a docking or a chat line (14, 16, 21) that came before its unit's announcement,
// kept for it a while.
struct CNetPendingOrder {
    CNetReceiveEntry message;
    int32_t senderId;
    NetUnitRef unit;   // its owner is the member whose share it takes
    uint32_t at;       // game-time ms of arrival
};
// Each member has a share of its own: one member's flood never pushes out another's orders.
constexpr int kNetPendingOrdersPerMember = 32;
constexpr int kNetPendingOrders = kNetPendingOrdersPerMember * kNetMaxPlayers;
// Units the map makes are announced in rounds, 2 s apart, from the owner's start: a kept
// message waits as long as the rounds go on, so that one lost announcement is no lost unit.
constexpr int kNetAnnounceRounds = 6;
constexpr uint32_t kNetAnnounceRoundMs = 2000;
constexpr uint32_t kNetPendingOrderMs = kNetAnnounceRounds * kNetAnnounceRoundMs + 2000;
// What one player can own at once. Every copy loads the same map for the same players, so a
// member starts with as many units as this copy tells the others it has when its map runs (its
// station, escorts and docked ships, the map's other stations and alien ships and the ore
// sources, which each copy makes as its own). After that only the order book brings ships,
// never more than his bay holds; and units destroyed still linger while their replacements
// come.
constexpr int kNetLingeringUnits = 8;
// A home station's docking places: the order book takes as many orders as are free.
constexpr int kNetBayPlaces = 16;
// Hits each member may tell without a shot seen as a game begins.
constexpr float kNetLostShotStart = 2.0f;

// A rate a member may not exceed over time: refilled at a rate per second up to a cap, so
// that datagrams arriving bunched still pass.
struct NetBudget {
    float tokens = -1.0f;   // below 0: not used yet (full)
    uint32_t at = 0;
    // Takes the amount when the budget holds it.
    bool Spend(float amount, float rate, float cap, uint32_t nowMs);
    // Nothing in it from that time on: it fills only as time passes.
    void Empty(uint32_t nowMs) { tokens = 0.0f, at = nowMs; }
};

// A shot of another copy's unit that this copy saw: a hit of up to its damage may follow
// while it flies, on a victim within its reach of where it was fired.
struct NetShotSeen {
    uint32_t at = 0, lifeMs = 0;
    float damage = 0.0f, reach = 0.0f;
    Vec3 from;
};

// What this copy keeps between messages about another copy's unit: where it was last put,
// how fast it went, and what its weapons may still deal and fire.
// Where a unit's states put it lately, to see how fast it really goes.
struct NetTrace {
    Vec3 position;
    uint32_t at = 0;
};
constexpr int kNetTraceLength = 8;

struct NetUnitTrack {
    NetUnitRef unit;
    bool placed = false;
    bool strayed = false;       // a state put it away from the map's centre, where loaders put ships
    Vec3 position;
    uint32_t placedAt = 0;
    float launchReach = 0.0f;   // a launch from a station's bay: the bay lies that far out
    // The fastest it said it flew and was seen to fly lately (each held for a while).
    float reportedSpeed = 0.0f, observedSpeed = 0.0f;
    uint32_t reportedAt = 0, observedAt = 0;
    NetTrace trace[kNetTraceLength];
    int traced = 0;             // states written into the trace (a ring)
    bool leftBay = false;       // it has left a bay since it was made
    uint32_t launchedAt = 0, dockedAt = 0;   // its last launch from a bay and docking
    // Its moves draw on one budget that fills with the time its engine flies.
    NetBudget hits, rams, shots, moves;
    uint16_t launched[kNetMaxWeapons] = {};   // shots taken per item since it was fitted
    std::vector<NetShotSeen> flying;
};
// Remote bullets never fill the list: this many places stay for a copy's own shots, and the
// rest is shared among the other players.
constexpr int kNetOwnBulletRoom = 128;
// A unit this copy's map made as it began to run: every copy's map makes the same.
struct NetStartUnit {
    int32_t id = -1;
    Vec3 position;
    char path[256] = {};
};

// Lobby states.
enum NetLobbyState {
    NET_NONE = -1,
    NET_CLIENT_SEARCHING = 0,
    NET_CLIENT_JOINING = 1,
    NET_CLIENT_IN_GAME = 2,
    NET_HOST_LOBBY = 3,
    NET_HOST_STARTING = 4,
    NET_HOST_IN_GAME = 5,
};

class CNetwork {
public:
    int lobbyState = NET_NONE;
    uint8_t outgoing[kNetMessageSize] = {};
    int outgoingLength = 0;
    CNetReceiveEntry incoming = {};
    CNetSendEntry sendQueue[kNetQueueSize] = {};
    CNetReceiveEntry receiveQueue[kNetQueueSize] = {};   // a ring from receiveHead
    int sendCount = 0;
    int receiveCount = 0;
    int receiveHead = 0;
    SOCKET broadcastSocket = INVALID_SOCKET;
    NetAddress broadcastAddress;
    int broadcastWritable = 0;
    SOCKET listenSocket = INVALID_SOCKET;
    NetAddress listenAddress;
    int listenWritable = 0;
    SOCKET directSocket = INVALID_SOCKET;
    int directWritable = 0;
    uint32_t keepAliveTime = 0;
    int initialised = 0;
    CNetSession session;

    // Counts of what the transport refused or lost (logged at most once a second).
    int receiveOverflows = 0;
    int refusedJoins = 0;
    int readsThisFrame = 0;
    int readShare = kNetReadsPerFrame;   // this frame's
    uint32_t readFrameAt = 0;
    int readsDeferred = 0;   // a notice went unanswered: the next frame reads on
    NetLogRate overflowLog, oversizeLog, joinLog;
    int refusedDatagrams = 0;
    int refusedMessages = 0;
    // Players (by id) whose chat lines reached this copy.
    unsigned chatHeardFrom = 0;
    // Other copies' hits on this copy's own units.
    int ownUnitsHit = 0;
    // Players (by id) whose hits on this copy's own units arrived.
    unsigned ownUnitsHitBy = 0;
    NetLogRate remoteLogs[NETLOG_KINDS][kNetMaxPlayers];
    NetLogRate refusedLogs[32];   // by message type
    CNetPendingOrder pendingOrders[kNetPendingOrders] = {};
    int pendingCount = 0;
    std::vector<NetUnitTrack> tracks;
    int startUnits = -1;   // this copy's own units as its map began to run; -1 not yet counted
    uint32_t mapRunAt = 0;   // real ms its map began to run
    std::vector<NetStartUnit> startPlaces;   // where this copy's map put them
    int startPlayers = 0;
    // Each member's first message in this map (real ms, 0 not yet): its start group comes then.
    uint32_t memberHeardAt[kNetMaxPlayers] = {};
    // Hits each member may tell without a shot seen (its shots lost on the way).
    float lostShots[kNetMaxPlayers] = {};
    // Members whose shots reached this copy in this game (a host need not pass them on).
    unsigned shotsHeardFrom = 0;
    // The order book's mercenaries each member's station can take, and the ids delivered.
    int mercenaryOrders = kNetBayPlaces;
    uint32_t mercenariesMade[kNetMaxPlayers] = {};
    // Own units announced after the announcement rounds (a delivered mercenary): told again on
    // the next keep-alive rounds, since one lost announcement would leave it unknown there.
    struct NetRepeat {
        int32_t id = -1;
        int rounds = 0;
    } announceAgain[kNetBayPlaces];
    int repeating = 0;
    // A flood shows in the log: what the sockets dropped, and who sent most of what was read.
    uint32_t socketDrops = 0;
    uint32_t dropsLoggedAt = 0;
    int readsFrom[kNetMaxPlayers + 1] = {};   // by session entry; the last: no member
    void NoteSocketDrops();
    // Writes what the rate-limited lines still hold back (force: the game ends).
    void FlushLogs(bool force);
    // Unit descriptions refused lately: a flood of one is refused without loading it again.
    char refusedPaths[8][256] = {};
    int refusedPathNext = 0;

    // 0 on success (HRESULT S_OK), non-zero after a failure, with its message box.
    int Init();
    // Leaves the network game and closes the sockets (only when initialised).
    void Shutdown();
    void ResetState();
    void SetPayload(const void* bytes, int n);
    void QueueSend(SOCKET socket, const NetAddress& destination);
    void FlushSendQueue();
    void OnReceive(SOCKET socket);
    // A new frame's share of reads (Update begins with it); a socket whose notice went
    // unanswered for want of a share is read on.
    void StartFrameReads();
    void SetSocketWritable(SOCKET socket, int flag);
    int IsSocketWritable(SOCKET socket) const;
    // The head of the receive queue into the current incoming message; returns its length
    // (0 when the queue is empty).
    int PopReceived();
    void DropReceived();
    // The i-th waiting message, counted from the oldest.
    CNetReceiveEntry& Received(int i) { return receiveQueue[(receiveHead + i) % kNetQueueSize]; }
    void ClearReceived();   // empties the receive queue
    void RemoveQueuedSend(int index);

    void SetState(int state);
    // The network step of a frame (inside the world's update).
    void Update();
    // Composes and sends an in-game message about an object (only when initialised).
    void SendObjectMessage(int type, CGameObject* object, const void* second = nullptr);
    // The in-game step of a frame (lobby states 2 and 5).
    void ProcessGameMessages();
    // Handles the current incoming message as an in-game message.
    void HandleGameMessage();
    // The most units one player owns in this game.
    int OwnUnitBound() const;

    // Composes the outgoing message: type byte and payload.
    void Compose(int type, const void* payload, int n);
    // The outgoing message to a player entry / to every client entry but one host.
    void SendToEntry(int index);
    void SendToClients(const NetAddress* except);

private:
    void UpdateSearching();
    void UpdateJoining();
    void UpdateHostLobby();
    void StartGame();
    void SendStart(int index);
    void LeaveSession();
    void SetOwnHostAddress(const NetAddress& peer);
    void HandleLeft(bool destroyed, bool fromHost);
    void BecomeHost();
    void HandOver();
    void DropPlayer(int index, bool timedOut);
    void Relay();
    void RelayEntry(const CNetReceiveEntry& e);
    void Refused(int type, int sender);
    // A line about a player, written when its kind is due for that player, with the count.
    void RemoteLog(int kind, int player, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
    void HandleNewUnit(const uint8_t* p, int n, int senderId);
    void HandleBullet(const uint8_t* p, int n, int senderId, int sender);
    void HandleHit(const uint8_t* p, int n, int senderId, int sender);
    // Each false when the message is refused (its own refusals with their lines are handled).
    bool HandleUnitState(const uint8_t* p, int n, int senderId);
    bool HandleDocked(const CNetReceiveEntry& e, int senderId, bool kept);
    bool HandleUndocked(const uint8_t* p, int n, int senderId);
    // The ship leaves the station's bay: restocked after an honest stay, placed at its gate.
    void LeftBay(const CUnit* u, const CUnit* station);
    bool HandleHull(const uint8_t* p, int n, int senderId);
    bool HandleSwap(const uint8_t* p, int n, int senderId);
    // A line whose speaker is not announced yet waits for it as an order does.
    bool HandleChat(const CNetReceiveEntry& e, int senderId, bool kept);
    // Applies an order to its unit; false when refused. A unit not known yet keeps it.
    bool HandleOrder(const CNetReceiveEntry& e, int senderId, bool kept);
    // Keeps a message about a unit not announced yet; false when it cannot wait.
    bool KeepForUnit(const CNetReceiveEntry& e, int senderId, const NetUnitRef& unit);
    void ApplyPendingOrders(const NetUnitRef& unit);
    void ExpirePendingOrders(uint32_t now);
    bool PathRefusedLately(const char* path) const;
    void RememberRefusedPath(const char* path);
    NetUnitTrack& Track(const CUnit* u);
    // Whether a message may put the unit there (no farther than its speed carries it since
    // the last); a put is remembered, with the speed it reports (below 0: none).
    bool MoveAllowed(const CUnit* u, const Vec3& to, float reach = 0.0f);
    void Placed(const CUnit* u, const Vec3& to, float launchReach = 0.0f, float speed = -1.0f);
    // Whether a member's copy can have made that unit there: its map's start group as the map
    // begins, a ship of its station's bay, a mercenary delivered from the order book.
    bool MadeThere(const CUnit* u, int owner, const Vec3& at);
    // A mercenary its order book can deliver: the next ids from 200, each a model the
    // exchange sells, no more than its station's free places took orders.
    bool FromOrderBook(const CUnit* u, int owner, const Vec3& at) const;
    // The hit follows a shot of the attacker this copy saw (the shot is used up).
    bool ShotFor(NetUnitTrack& t, const CUnit* victim, float damage, uint32_t now);
    // The most a ram of the attacker can do to the victim now; 0 when it cannot ram it.
    float RamCeiling(const CUnit* a, const NetUnitTrack& t, const CUnit* v, uint32_t now) const;
    // Counts this copy's own start group and where the map put it.
    void NoteStart();
    // A new game: announcements again, no orders kept from the last one.
    void BeginGame();
    void PushReceived(const CNetReceiveEntry& e);
    // Whether a member may speak about a unit of that owner.
    bool SpeaksFor(int senderId, int owner) const;
    // Whether message 10 from that member makes this copy the host.
    bool TakesHandOver(int sender);
    int handling = 0;     // while set, the handlers' own effects send nothing
};

extern CNetwork g_Network;
// A new game announces its own units again on its first keep-alive rounds.
void NetResetAnnouncements();
// Counts the network games begun in this run (test steps keep their state per game).
int NetGameNumber();
// The seed agreed in the network lobby; every copy builds the same map from it.
extern unsigned g_NetRandomSeed;
// The lobby's clock, and the one the rates of a member's messages are measured on: real
// milliseconds (timeGetTime); tests may replace it.
extern uint32_t (*g_NetLobbyClock)();
