// In-game messages: every type's packing, and hostile datagrams of every type changing
// nothing; relays, chat addressing, time-outs and the host hand-over.
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <tuple>

#include "app/wndproc.h"
#include "dataset_util.h"
#include "files/file_manager.h"
#include "locations/location_director.h"
#include "locations/mercenaries.h"
#include "net/net_codec.h"
#include "net/net_test_util.h"
#include "world/flight_test_util.h"
#include "world/object_list.h"
#include "world/objects/item.h"
#include "world/objects/upgrade_limits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A message's payload as its encoder packs it.
template <typename M>
Bytes Pack(int (*encode)(const M&, uint8_t*, int), const M& m)
{
    uint8_t buf[kNetMaxPayload];
    return Bytes(buf, buf + encode(m, buf, sizeof buf));
}

// One sample of each in-game message, packed.
struct Sample {
    int type;
    Bytes payload;
};

std::vector<Sample> Samples()
{
    std::vector<Sample> out;
    uint8_t buf[kNetMaxPayload];
    auto add = [&](int type, int n) { out.push_back({type, Bytes(buf, buf + n)}); };
    NetMsgNewUnit u;
    std::snprintf(u.path, sizeof u.path, "Data/Space/Ship/Hound.M2/Main_H.obj");
    u.craft = true;
    std::snprintf(u.privateName, sizeof u.privateName, "Human/Pirates.Multiplayer/Fighter 01");
    u.owner = 1, u.id = 1001;
    std::snprintf(u.playerName, sizeof u.playerName, "Ann");
    std::snprintf(u.pilotName, sizeof u.pilotName, "Bob");
    u.pilotValues[2] = 100;
    u.position = Vec3(1, 2, 3);
    u.forward = Vec3(0, 0, 1), u.up = Vec3(0, 1, 0), u.scale = Vec3(1, 1, 1);
    u.speed = 5;
    add(11, EncodeNewUnit(u, buf, sizeof buf));
    NetMsgBullet b;
    std::snprintf(b.path, sizeof b.path, "Data/Space/Weapon/Laser 01/Bullet.obj");
    b.shooterId = 1001, b.shooterOwner = 1, b.word = 7;
    add(12, EncodeBullet(b, buf, sizeof buf));
    NetMsgUnitState s;
    s.unit = {1, 1001};
    s.position = Vec3(9, 8, 7), s.forward = Vec3(0, 0, 1), s.up = Vec3(0, 1, 0), s.speed = 3;
    add(13, EncodeUnitState(s, buf, sizeof buf));
    NetMsgOrder o;
    o.unit = {1, 1001}, o.order = 4, o.targetId = 1000, o.targetOwner = 1, o.dockTime = -1;
    add(14, EncodeOrder(o, buf, sizeof buf));
    NetMsgDocked d;
    d.unit = {1, 1001}, d.stationId = 1000;
    add(16, EncodeDocked(d, buf, sizeof buf));
    NetMsgUndocked ud;
    ud.unit = {1, 1001}, ud.stationId = 1000, ud.hull = 50, ud.weaponCount = 1, ud.reload[0] = 0.5f;
    std::snprintf(ud.weaponPaths[0], kNetPathSize, "Data/Space/Weapon/Laser 02/Main.obj");
    add(17, EncodeUndocked(ud, buf, sizeof buf));
    NetMsgHit h;
    h.victim = {2, 1001}, h.attacker = {1, 1001}, h.damage = 25;
    add(18, EncodeHit(h, buf, sizeof buf));
    NetMsgHull hu;
    hu.unit = {1, 1001}, hu.hull = 42;
    add(19, EncodeHull(hu, buf, sizeof buf));
    NetMsgSwap sw;
    sw.owner = 1, sw.firstId = 1001, sw.secondId = 1002;
    add(20, EncodeSwap(sw, buf, sizeof buf));
    NetMsgChat c;
    c.recipient = -1, c.speakerId = 1001, c.senderIndex = 1;
    std::snprintf(c.text, sizeof c.text, "hello");
    add(21, EncodeChat(c, buf, sizeof buf));
    return out;
}

bool Decode(int type, const uint8_t* p, int n)
{
    NetMsgNewUnit u; NetMsgBullet b; NetMsgUnitState s; NetMsgOrder o; NetMsgDocked d;
    NetMsgUndocked ud; NetMsgHit h; NetMsgHull hu; NetMsgSwap sw; NetMsgChat c;
    switch (type) {
    case 11: return DecodeNewUnit(p, n, &u);
    case 12: return DecodeBullet(p, n, &b);
    case 13: return DecodeUnitState(p, n, &s);
    case 14: return DecodeOrder(p, n, &o);
    case 16: return DecodeDocked(p, n, &d);
    case 17: return DecodeUndocked(p, n, false, &ud);
    case 18: return DecodeHit(p, n, &h);
    case 19: return DecodeHull(p, n, &hu);
    case 20: return DecodeSwap(p, n, &sw);
    case 21: return DecodeChat(p, n, &c);
    }
    return false;
}

TEST(NetCodec, EveryTypeHasItsLengthAndRefusesShortLongAndNonFinite)
{
    const std::map<int, int> lengths = {{13, 77}, {14, 73}, {16, 13}, {18, 21}, {19, 13}, {20, 13}, {21, 14 + 5}};
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.type);
        ASSERT_FALSE(s.payload.empty());
        if (lengths.count(s.type)) {
            EXPECT_EQ(int(s.payload.size()) + 1, lengths.at(s.type));
        }
        EXPECT_TRUE(Decode(s.type, s.payload.data(), int(s.payload.size())));
        // The weapon list of 17 runs to the end: a cut between two entries is a shorter list.
        for (size_t n = 0; n < (s.type == 17 ? 24 : s.payload.size()); ++n)
            EXPECT_FALSE(Decode(s.type, s.payload.data(), int(n))) << "cut to " << n;
        Bytes longer = s.payload;
        longer.push_back(0);
        if (s.type != 17) {   // its weapon list runs to the end: one zero byte is a bad entry
            EXPECT_FALSE(Decode(s.type, longer.data(), int(longer.size())));
        }
    }
    // A player slot that no game has, where a unit's owner or a swap's owner stands.
    for (const auto& [type, at] : std::vector<std::pair<int, int>>{{13, 0}, {14, 0}, {18, 0}, {18, 8}, {19, 0}, {20, 0}}) {
        for (const int32_t owner : {INT32_MAX, 4, -2}) {
            Bytes b;
            for (const Sample& sample : Samples())
                if (sample.type == type)
                    b = sample.payload;
            std::memcpy(b.data() + at, &owner, 4);
            EXPECT_FALSE(Decode(type, b.data(), int(b.size()))) << type << " at " << at << ": " << owner;
        }
    }
    // A NaN in place of a position.
    Bytes state = Samples()[2].payload;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(state.data() + 8, &nan, 4);
    EXPECT_FALSE(Decode(13, state.data(), int(state.size())));
    NetMsgUnitState s;
    ASSERT_TRUE(DecodeUnitState(Samples()[2].payload.data(), 76, &s));
    EXPECT_EQ(s.position.x, 9.0f);
    EXPECT_EQ(s.speed, 3.0f);
}

TEST(NetCodec, PathsAndNamesFromDatagramsStayUnderData)
{
    for (const char* p : {"Data/Space/Ship/A/Main.obj", "data\\Space\\x.obj"})
        EXPECT_TRUE(NetPathAllowed(p)) << p;
    for (const char* p : {"/etc/passwd", "Data/../Save/00/Player.cfg", "Data/..", "C:/x", "Save/x", "Data/", "",
                          "\\Data\\x", "Data/a/..\\b"})
        EXPECT_FALSE(NetPathAllowed(p)) << p;
    EXPECT_TRUE(NetNameAllowed("Human/Pirates.Multiplayer/Fighter 01"));
    EXPECT_FALSE(NetNameAllowed("../../Save"));
}

// This copy is the host (g_Network, 10.0.0.1) of a three-player game; the two clients
// are raw sockets on 10.0.0.2 and 10.0.0.3.
class GameMessages : public FlightFixture {
protected:
    void SetUp() override
    {
        FlightFixture::SetUp();
        NetUseMemory(true);
        NetResetEnvironment();
        g_GameMode = 2;
        g_LocationDirector.locationId = LOCATION_NETWORK_FIRST;
        g_NetLobbyClock = TestLobbyClock;
        g_TestLobbyNow = 100000;
        NetMemorySetHost(PeerHost(0));
        ASSERT_EQ(g_Network.Init(), 0);
        CNetSession& s = g_Network.session;
        s.maxPlayers = 3;
        s.playerCount = 3;
        for (int i = 0; i < 3; ++i) {
            s.SetAddress(i, NetMakeAddress(PeerHost(i), kNetPort));
            s.playerIds[i] = i;
            std::snprintf(s.names[i], 16, "P%d", i);
        }
        s.ownIndex = 0, s.role = 0, s.hostIndex = 0;
        s.TouchAll();
        g_Network.lobbyState = NET_HOST_IN_GAME;
        g_Network.keepAliveTime = g_GameClock.NowMs();
        for (int i = 1; i <= 2; ++i) {
            NetMemorySetHost(PeerHost(i));
            clients[i] = NetSocket();
            NetBind(clients[i], NetMakeAddress(0, kNetPort));
        }
        g_WorldIndex = 1;
        for (int owner = 0; owner < 3; ++owner) {
            CUnit* u = new CUnit();
            MakeShip(*u, GTYPE_SP_NPCSHIP, Vec3(float(owner) * 100, 0, 0));
            u->pilot.ownerId = owner;
            u->pilot.objectId = 1001;
            u->pilot.side = 1;
            CObjectList::Add(u);
            ships[owner] = u;
        }
    }
    void TearDown() override
    {
        g_WorldIndex = 1;
        CObjectList::DestroyAll();
        g_Network.initialised = 0;
        g_Network.session.Init();
        g_Network.lobbyState = NET_NONE;
        g_Network.receiveCount = g_Network.sendCount = 0;
        g_Network.startUnits = -1;   // the next test's map begins anew
        g_LocationDirector.locationId = 0;
        g_NetLobbyClock = timeGetTime;
        NetUseMemory(false);
        ClearMessageQueue();
        FlightFixture::TearDown();
    }
    // Client i (1 or 2) sends a message; the host runs one in-game step.
    void FromClient(int i, int type, const Bytes& payload, uint32_t from = 0)
    {
        Bytes m{uint8_t(type)};
        m.insert(m.end(), payload.begin(), payload.end());
        SOCKET s = clients[i];
        if (from) {
            NetMemorySetHost(from);
            s = NetSocket();
        }
        NetSendTo(s, m.data(), int(m.size()), NetMakeAddress(PeerHost(0), kNetPort));
        g_Network.StartFrameReads();   // a frame each
        ReceiveAll(g_Network);
        g_Network.ProcessGameMessages();
    }
    // This copy as the third player, a client of the host (id 0) that sits on client socket 1.
    void BeClientOfHost()
    {
        CNetSession& s = g_Network.session;
        for (int i = 0; i < 3; ++i)
            s.SetAddress(i, NetMakeAddress(PeerHost((i + 1) % 3), kNetPort));
        s.ownIndex = 2, s.role = 1, s.hostIndex = 0;
        g_Network.lobbyState = NET_CLIENT_IN_GAME;
    }
    static Bytes State(NetUnitRef unit, Vec3 at, float speed)
    {
        NetMsgUnitState m;
        m.unit = unit, m.position = at, m.forward = Vec3(0, 0, 1), m.up = Vec3(0, 1, 0), m.speed = speed;
        return Pack(EncodeUnitState, m);
    }
    // What client i received: the type bytes.
    Bytes Got(int i)
    {
        Bytes types;
        uint8_t buf[kNetMessageSize];
        NetAddress from;
        while (NetRecvFrom(clients[i], buf, sizeof buf, &from) > 0)
            types.push_back(buf[0]);
        return types;
    }
    static Bytes Payload(int type)
    {
        for (const Sample& s : Samples())
            if (s.type == type)
                return s.payload;
        return {};
    }
    SOCKET clients[3] = {};
    CUnit* ships[3] = {};
};

TEST_F(GameMessages, UnitStateAppliesAndIsRelayedOnlyToTheOthers)
{
    FromClient(1, 13, Payload(13));
    EXPECT_EQ(ships[1]->position.x, 9.0f);
    EXPECT_EQ(ships[1]->speed, 3.0f);
    EXPECT_EQ(Got(2), Bytes{13});
    EXPECT_EQ(Got(1), Bytes{});
}

TEST_F(GameMessages, MessagesWaitUntilTheMapRuns)
{
    g_GameMode = 0;                            // still in the menu, the map not loaded
    FromClient(1, 13, Payload(13));
    FromClient(1, 14, Payload(14));
    EXPECT_EQ(ships[1]->position.x, 100.0f);
    EXPECT_EQ(g_Network.receiveCount, 1);      // the order waits; the stale position is gone
    g_GameMode = 2;
    g_Network.ProcessGameMessages();
    EXPECT_EQ(g_Network.receiveCount, 0);
    // A new map's first frame moves this copy's ship before the network's step announces it:
    // its position waits for the announcement, which carries where it is.
    NetResetAnnouncements();
    Got(1);
    g_Network.SendObjectMessage(13, ships[0]);
    EXPECT_EQ(Got(1), Bytes{});
    // The round tells of the ships in its station's bay too, each with its docking.
    CUnit* station = new CUnit();
    MakeShip(*station, GTYPE_SP_STATION, Vec3(0, 0, 900));
    station->pilot.ownerId = 0, station->pilot.objectId = 1000, station->pilot.side = 1;
    CObjectList::Add(station);
    CUnit* docked = new CUnit();
    MakeShip(*docked, GTYPE_SP_NPCSHIP, Vec3(0, 0, 900));
    docked->pilot.ownerId = 0, docked->pilot.objectId = 100, docked->pilot.side = 1, docked->target = station;
    station->dockedUnits[0] = docked, station->dockedCount = 1;
    Advance(2100.0);
    g_Network.ProcessGameMessages();
    g_Network.SendObjectMessage(13, ships[0]);
    EXPECT_EQ(Got(1), (Bytes{254, 11, 11, 11, 16, 13}));
    station->dockedUnits[0] = nullptr;
    docked->Release();
    delete docked;
}

TEST_F(GameMessages, HostileDatagramsOfEveryTypeChangeNothing)
{
    const Vec3 before = ships[1]->position;
    const float hull = ships[2]->hull;
    const uint32_t units = CObjectList::unitCount[1];
    for (const Sample& s : Samples()) {
        SCOPED_TRACE(s.type);
        Bytes cut(s.payload.begin(), s.payload.end() - 1);
        FromClient(1, s.type, cut);                       // short
        Bytes longer = s.payload;
        longer.push_back(0x7F);
        longer.push_back(0x7F);
        FromClient(1, s.type, longer);                    // long
        FromClient(1, s.type, s.payload, PeerHost(9));    // not a member
    }
    Bytes nan = Payload(13);
    const float q = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(nan.data() + 8, &q, 4);
    FromClient(1, 13, nan);
    Bytes order = Payload(14);
    order[8] = 99;                                        // no such order type
    FromClient(1, 14, order);
    Bytes chat = Payload(21);
    chat[0] = 7;                                          // no such player
    FromClient(1, 21, chat);
    EXPECT_EQ(ships[1]->position.x, before.x);
    EXPECT_EQ(ships[2]->hull, hull);
    EXPECT_NE(ships[1]->orderType, 99);
    EXPECT_EQ(CObjectList::unitCount[1], units);
    EXPECT_EQ(Got(2), Bytes{});                           // nothing was passed on
    EXPECT_GE(g_Network.refusedMessages, 20);
}

TEST_F(GameMessages, AnnouncingAKnownUnitAgainMakesNoGhostAndForeignUnitsAreRefused)
{
    const uint32_t units = CObjectList::unitCount[1];
    FromClient(1, 11, Payload(11));            // unit 1001 of player 1 exists already
    EXPECT_EQ(CObjectList::unitCount[1], units);
    EXPECT_EQ(ships[1]->position.x, 1.0f);     // placed, not doubled
    NetMsgNewUnit u;
    ASSERT_TRUE(DecodeNewUnit(Payload(11).data(), int(Payload(11).size()), &u));
    u.owner = 2;                               // client 1 speaking for client 2's unit
    u.id = 1005;
    uint8_t buf[kNetMaxPayload];
    const int n = EncodeNewUnit(u, buf, sizeof buf);
    FromClient(1, 11, Bytes(buf, buf + n));
    EXPECT_EQ(CObjectList::unitCount[1], units);
    EXPECT_EQ(Got(2), Bytes{11});              // only the first went on
}

TEST_F(GameMessages, RemoteHitAppliesOnceAndSendsNothingBack)
{
    ships[1]->pilot.side = 2;                  // a pirate hit by player 2's ship
    ships[1]->pilot.ownerId = 1;
    NetMsgHit h;
    h.victim = {1, 1001}, h.attacker = {2, 1001}, h.damage = 20;
    // A ram: player 2's ship came flying at it, 30 units in each tenth of a second.
    for (float x : {290.0f, 260.0f, 230.0f, 200.0f, 170.0f})
        FromClient(2, 13, State({2, 1001}, Vec3(x, 0, 0), 300)), g_TestLobbyNow += x > 280 ? 2000 : 100;
    Got(1);
    FromClient(2, 18, Pack(EncodeHit, h));
    EXPECT_FLOAT_EQ(ships[1]->hull, 80.0f);
    EXPECT_EQ(Got(1), Bytes{18});              // the relay only: no echo of 18 or 19
    EXPECT_EQ(Got(2), Bytes{});
}

// A budget fills at its rate from empty, and an idle member bursts no more than its cap.
TEST(NetBudget, FillsAtItsRateUpToItsCap)
{
    const struct { float rate, cap; uint32_t idleMs; int taken; } rows[] = {
        {2, 5, 0, 0}, {2, 5, 1000, 2}, {2, 5, 60000, 5}, {10, 3, 1000000, 3}};
    for (const auto& r : rows) {
        NetBudget b;
        b.Empty(5000);
        int n = 0;
        while (n < 1000 && b.Spend(1.0f, r.rate, r.cap, 5000 + r.idleMs))
            ++n;
        EXPECT_EQ(n, r.taken) << r.idleMs;
    }
}

// Chat lines that come while the map loads, then 300 hulls while each frame takes half a
// second: every one is handed on, none pushed out of the queue.
TEST_F(GameMessages, ALongFrameLosesNoMessage)
{
    auto send = [&](int type, const Bytes& payload, int n) {
        Bytes m{uint8_t(type)};
        m.insert(m.end(), payload.begin(), payload.end());
        for (int i = 0; i < n; ++i)
            NetSendTo(clients[1], m.data(), int(m.size()), NetMakeAddress(PeerHost(0), kNetPort));
    };
    g_GameMode = 0;
    send(21, Payload(21), 200);
    for (int frame = 0; frame < 10; ++frame)   // the map loading: long frames, each reading its full share
        g_Network.readFrameAt = timeGetTime() - 500, g_Network.Update(), ReceiveAll(g_Network);
    g_GameMode = 2;
    send(19, Payload(19), 300);
    int relayed = 0;
    for (int frame = 0; frame < 100; ++frame) {
        ReceiveAll(g_Network);                                 // the pump between frames
        g_Network.readFrameAt = timeGetTime() - 500;
        g_Network.Update();
        relayed += int(Got(2).size());
    }
    EXPECT_EQ(relayed, 500);
    EXPECT_EQ(g_Network.receiveOverflows, 0);
}

// After a game the game menu's scene runs its own units, with the ids a map's have: none goes out.
TEST_F(GameMessages, TheGameMenusSceneSendsNothing)
{
    g_LocationDirector.locationId = LOCATION_GAME_MENU;
    ships[0]->pilot.objectId = 102;
    g_Network.SendObjectMessage(13, ships[0]);
    g_Network.SendObjectMessage(11, ships[0]);
    EXPECT_EQ(Got(1), Bytes{});
}

// Focus lost for 2 s while both clients answer: the game time never goes back. A clock that
// does (a reset) is no silence, yet a client silent for 7 s from there is dropped.
TEST_F(GameMessages, FocusChangeKeepsThePlayersAndAClockGoingBackIsNoSilence)
{
    uint32_t t = g_GameClock.lastTick = 1000;
    auto frames = [&](int ms, bool both) {
        for (int n = 0; n < ms; n += 16) {
            g_GameClock.TickAt(t += 16);
            if (n % 512 == 0)
                FromClient(2, 255, {}), both ? FromClient(1, 255, {}) : void();
            g_Network.ProcessGameMessages();
        }
    };
    frames(3000, true);
    WndProc(nullptr, WM_KILLFOCUS, 0, 0);
    frames(2000, true);
    const uint32_t before = g_GameClock.NowMs();
    WndProc(nullptr, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(g_GameClock.NowMs(), before);
    g_GameClock.Reset(), g_GameClock.lastTick = t;
    frames(1000, false);
    EXPECT_EQ(g_Network.session.playerCount, 3);
    frames(6200, false);
    EXPECT_EQ(g_Network.session.FindIndexByAddress(NetMakeAddress(PeerHost(1), 0)), -1);
}

// Hits worked out on this copy: its own ship's on another player's ship travels as a hit,
// one on its own ship as that ship's hull; one between other players' ships is theirs.
TEST_F(GameMessages, LocalHitsAreToldByTheAttackersAndTheOwnersCopies)
{
    const struct { int victim, attacker; Bytes sent; } cases[] = {{1, 0, {18}}, {0, 1, {19}}, {1, 2, {}}};
    for (const auto& c : cases) {
        ships[c.victim]->TakeHit(10.0f, ships[c.attacker], ships[c.victim]->position, nullptr);
        EXPECT_EQ(Got(1), c.sent) << c.victim << c.attacker;
        Got(2);
    }
}

TEST_F(GameMessages, ChatGoesOnlyToItsRecipient)
{
    NetMsgChat c;
    c.recipient = 2, c.speakerId = 1001, c.senderIndex = 1;
    std::snprintf(c.text, sizeof c.text, "psst");
    uint8_t buf[64];
    const int n = EncodeChat(c, buf, sizeof buf);
    FromClient(1, 21, Bytes(buf, buf + n));
    EXPECT_EQ(Got(2), Bytes{21});
    c.senderIndex = 2;                         // claims to speak for someone else
    FromClient(1, 21, Bytes(buf, buf + EncodeChat(c, buf, sizeof buf)));
    EXPECT_EQ(Got(2), Bytes{});
    // A text without its terminator.
    Bytes open = {0xFF, 0xFF, 0xFF, 0xFF, 0xE9, 3, 0, 0, 1, 0, 0, 0, 'a', 'b'};
    FromClient(1, 21, open);
    EXPECT_EQ(Got(2), Bytes{});
}

TEST_F(GameMessages, SilentClientIsDroppedAfterSevenSecondsAndTheOthersAreTold)
{
    Advance(7100.0);
    FromClient(2, 255, {});                    // client 2 answers, client 1 stays silent
    EXPECT_EQ(g_Network.session.playerCount, 2);
    EXPECT_EQ(g_Network.session.FindIndexByAddress(NetMakeAddress(PeerHost(1), 0)), -1);
    EXPECT_EQ(ships[1]->orderType, ACTION_DEAD);
    const Bytes got = Got(2);
    EXPECT_NE(std::find(got.begin(), got.end(), 6), got.end());
}

TEST_F(GameMessages, ClientThatLosesTheHostHandsOverToAValidHost)
{
    // Seen from client 2 (id 2): the host (0) goes silent; entry 1 becomes the host.
    CNetSession& s = g_Network.session;
    s.ownIndex = 2, s.role = 1;
    g_Network.lobbyState = NET_CLIENT_IN_GAME;
    Advance(7100.0);
    g_Network.ProcessGameMessages();
    EXPECT_EQ(s.playerCount, 2);
    EXPECT_EQ(s.hostIndex, 1);                 // the new host's id, not -1
    EXPECT_EQ(s.Address(0).addr, NetMakeAddress(PeerHost(1), 0).addr);
    EXPECT_EQ(Got(1), Bytes{10});
    // Seen from client 1: it is next in line and takes over itself.
    s.Init();
    s.playerCount = 3;
    for (int i = 0; i < 3; ++i)
        s.SetAddress(i, NetMakeAddress(PeerHost(i), kNetPort)), s.playerIds[i] = i;
    s.ownIndex = 1, s.role = 1, s.hostIndex = 0;
    s.TouchAll();
    Advance(7100.0);
    s.lastHeard[1] = s.lastHeard[2] = g_GameClock.NowMs();
    g_Network.ProcessGameMessages();
    EXPECT_EQ(g_Network.lobbyState, NET_HOST_IN_GAME);
    EXPECT_EQ(s.role, 0);
    EXPECT_EQ(s.hostIndex, 1);
    EXPECT_EQ(s.playerCount, 2);
}


// The byte offsets of the fixed layouts, as the peers read them: a value that differs in
// every field, read back from its place.
TEST(NetCodec, WireLayoutsKeepTheirByteOffsets)
{
    uint8_t buf[kNetMaxPayload];
    std::map<int, Bytes> packed;
    NetMsgUnitState st;
    st.unit = {1, 2};
    st.position = Vec3(3, 0, 0), st.up = Vec3(4, 0, 0), st.forward = Vec3(5, 0, 0), st.axis = Vec3(6, 0, 0);
    st.flight = Vec3(7, 0, 0), st.speed = 8, st.speedPercent = 9;
    packed[13] = Bytes(buf, buf + EncodeUnitState(st, buf, sizeof buf));
    NetMsgOrder o;
    o.unit = {1, 2}, o.order = 3, o.targetId = 4, o.targetOwner = 5, o.target2Id = 6, o.target2Owner = 7;
    o.boundId = 8, o.targetIds[0] = 9, o.targetIds[1] = 10, o.destination = Vec3(11, 0, 0);
    o.targetPoint = Vec3(12, 0, 0), o.subState = 13, o.dockTime = 14;
    packed[14] = Bytes(buf, buf + EncodeOrder(o, buf, sizeof buf));
    NetMsgDocked d;
    d.unit = {1, 2}, d.stationId = 3;
    packed[16] = Bytes(buf, buf + EncodeDocked(d, buf, sizeof buf));
    NetMsgUndocked u;
    u.unit = {1, 2}, u.stationId = 3, u.hull = 4, u.engine = 5, u.manoeuvring = 6, u.hasCargo = true, u.cargo = 7;
    packed[17] = Bytes(buf, buf + EncodeUndocked(u, buf, sizeof buf));
    NetMsgHit h;
    h.victim = {1, 2}, h.attacker = {3, 4}, h.damage = 5;
    packed[18] = Bytes(buf, buf + EncodeHit(h, buf, sizeof buf));
    NetMsgHull hu;
    hu.unit = {1, 2}, hu.hull = 3;
    packed[19] = Bytes(buf, buf + EncodeHull(hu, buf, sizeof buf));
    NetMsgSwap sw;
    sw.owner = 1, sw.firstId = 2, sw.secondId = 3;
    packed[20] = Bytes(buf, buf + EncodeSwap(sw, buf, sizeof buf));
    NetMsgChat c;
    c.recipient = 1, c.speakerId = 2, c.senderIndex = 3;
    std::snprintf(c.text, sizeof c.text, "x");
    packed[21] = Bytes(buf, buf + EncodeChat(c, buf, sizeof buf));
    // type, offset, value; whole numbers are int32, the rest floats.
    const struct {
        int type, offset;
        double value;
        bool isFloat;
    } fields[] = {
        {13, 0, 1, false}, {13, 4, 2, false}, {13, 8, 3, true}, {13, 20, 4, true}, {13, 32, 5, true},
        {13, 44, 6, true}, {13, 56, 7, true}, {13, 68, 8, true}, {13, 72, 9, true},
        {14, 0, 1, false}, {14, 4, 2, false}, {14, 8, 3, false}, {14, 12, 4, false}, {14, 16, 5, false},
        {14, 20, 6, false}, {14, 24, 7, false}, {14, 28, 8, false}, {14, 32, 9, false}, {14, 36, 10, false},
        {14, 40, 11, true}, {14, 52, 12, true}, {14, 64, 13, false}, {14, 68, 14, true},
        {16, 0, 1, false}, {16, 4, 2, false}, {16, 8, 3, false},
        {17, 0, 1, false}, {17, 4, 2, false}, {17, 8, 3, false}, {17, 12, 4, true}, {17, 16, 5, true},
        {17, 20, 6, true}, {17, 24, 7, true},
        {18, 0, 1, false}, {18, 4, 2, false}, {18, 8, 3, false}, {18, 12, 4, false}, {18, 16, 5, true},
        {19, 0, 1, false}, {19, 4, 2, false}, {19, 8, 3, true},
        {20, 0, 1, false}, {20, 4, 2, false}, {20, 8, 3, false},
        {21, 0, 1, false}, {21, 4, 2, false}, {21, 8, 3, false}, {21, 12, 'x', false},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(std::to_string(f.type) + " at " + std::to_string(f.offset));
        const Bytes& b = packed.at(f.type);
        ASSERT_LE(size_t(f.offset + 4), b.size() + (f.type == 21 ? 2 : 0));
        if (f.type == 21 && f.offset == 12) {
            EXPECT_EQ(b[12], 'x');
            continue;
        }
        int32_t i;
        std::memcpy(&i, b.data() + f.offset, 4);
        float v;
        std::memcpy(&v, &i, 4);
        EXPECT_EQ(f.isFloat ? double(v) : double(i), f.value);
    }
}

TEST(NetCodec, DockTimeIsMinusOneOrInRange)
{
    uint8_t buf[kNetMaxPayload];
    NetMsgOrder o, back;
    o.unit = {1, 2}, o.order = 4;
    for (float t : {-1.0f, 0.0f, 30.0f, kNetMaxDockSeconds, -2.0f, -0.5f, 1e30f, 5e9f, kNetMaxDockSeconds * 2}) {
        o.dockTime = t;
        const bool inRange = t == -1.0f || (t >= 0.0f && t <= kNetMaxDockSeconds);
        EXPECT_EQ(DecodeOrder(buf, EncodeOrder(o, buf, sizeof buf), &back), inRange) << t;
    }
}

// Docking, undocking and pilot swaps: each client's home station (1000) with two docked
// ships (1002, 1003), a non-station ship 1005, on top of the fixture's ships 1001.
class StationMessages : public GameMessages {
protected:
    void SetUp() override
    {
        GameMessages::SetUp();
        for (int owner = 1; owner <= 2; ++owner) {
            CUnit* st = new CUnit();
            MakeShip(*st, GTYPE_SP_STATION, Vec3(float(owner) * 100, 0, 500));
            st->pilot.ownerId = owner, st->pilot.objectId = 1000;
            CObjectList::Add(st);
            stations[owner] = st;
            for (int d = 0; d < 2; ++d) {
                CUnit* u = new CUnit();
                MakeShip(*u, GTYPE_SP_NPCSHIP, Vec3());
                u->pilot.ownerId = owner, u->pilot.objectId = 1002 + d;
                std::snprintf(u->pilot.pilotName, sizeof u->pilot.pilotName, "Pilot %d", d);
                st->dockedUnits[d] = u;
                ++st->dockedCount;
            }
        }
        CUnit* plain = new CUnit();
        MakeShip(*plain, GTYPE_SP_NPCSHIP, Vec3(0, 0, 900));
        plain->pilot.ownerId = 1, plain->pilot.objectId = 1005;
        CObjectList::Add(plain);
    }
    void TearDown() override
    {
        // Docked ships are not in the list: they go with their stations' slots.
        for (CUnit* st : {stations[1], stations[2]})
            for (CUnit*& d : st->dockedUnits)
                if (d && CObjectList::IndexOf(d) < 0) {
                    d->Release();
                    delete d;
                    d = nullptr;
                }
        GameMessages::TearDown();
    }
    static Bytes Docked(int owner, int id, int station)
    {
        NetMsgDocked d;
        d.unit = {owner, id}, d.stationId = station;
        return Pack(EncodeDocked, d);
    }
    static Bytes Order(int owner, int id, int order, float dockTime)
    {
        NetMsgOrder o;
        o.unit = {owner, id}, o.order = order, o.targetId = 1000, o.targetOwner = owner, o.dockTime = dockTime;
        o.destination = Vec3(50, 0, 0);
        return Pack(EncodeOrder, o);
    }
    static Bytes Swap(int owner, int a, int b)
    {
        NetMsgSwap m;
        m.owner = owner, m.firstId = a, m.secondId = b;
        return Pack(EncodeSwap, m);
    }
    CUnit* stations[3] = {};
};

TEST_F(StationMessages, OwnUnitsDockOrderUndockAndSwapPilots)
{
    // 14: a docking order is carried out as docking, with its dock time.
    FromClient(1, 14, Order(1, 1001, ACTION_DOCKING, 30.0f));
    EXPECT_EQ(ships[1]->orderType, ACTION_DOCKING);
    EXPECT_EQ(ships[1]->target, stations[1]);
    EXPECT_EQ(ships[1]->dockTime, 30u);
    // 16: into the first empty slot, out of space.
    FromClient(1, 16, Docked(1, 1001, 1000));
    EXPECT_EQ(stations[1]->dockedUnits[2], ships[1]);
    EXPECT_EQ(stations[1]->dockedCount, 3);
    EXPECT_EQ(stations[1]->slotIds[2].shipId, 1001);
    EXPECT_LT(CObjectList::IndexOf(ships[1]), 0);
    // 17: it leaves with its upgrades (its manoeuvring as loaded leaves room for them).
    ships[1]->baseValues[UNIT_BASE_MANOEUVRING].value = 3.0f;
    NetMsgUndocked ud;
    ud.unit = {1, 1001}, ud.stationId = 1000, ud.hull = 10, ud.engine = 5, ud.manoeuvring = -0.5f;
    uint8_t buf[128];
    FromClient(1, 17, Bytes(buf, buf + EncodeUndocked(ud, buf, sizeof buf)));
    EXPECT_EQ(ships[1]->dockTime, 0u);
    EXPECT_EQ(ships[1]->baseValues[UNIT_BASE_HULL].bonus, 10.0f);
    EXPECT_EQ(ships[1]->baseValues[UNIT_BASE_ENGINE].bonus, 5.0f);
    // 20: the two docked ships exchange their pilots.
    FromClient(1, 20, Swap(1, 1002, 1003));
    EXPECT_STREQ(stations[1]->dockedUnits[0]->pilot.pilotName, "Pilot 1");
    EXPECT_STREQ(stations[1]->dockedUnits[1]->pilot.pilotName, "Pilot 0");
    EXPECT_EQ(Got(2), (Bytes{14, 16, 17, 20}));
}

TEST_F(StationMessages, MessagesAboutAnotherPlayersUnitsChangeNothing)
{
    // Client 1 speaks for client 2's ship and station.
    const Vec3 at = ships[2]->position;
    Bytes state = Payload(13);
    state[0] = 2;                                              // owner 2
    FromClient(1, 13, state);
    FromClient(1, 14, Order(2, 1001, ACTION_MOVE, -1.0f));
    FromClient(1, 16, Docked(2, 1001, 1000));
    NetMsgUndocked ud;
    ud.unit = {2, 1002}, ud.stationId = 1000, ud.hull = 99;
    uint8_t buf[128];
    FromClient(1, 17, Bytes(buf, buf + EncodeUndocked(ud, buf, sizeof buf)));
    // Hulls from another than the owner or out of range; hits told by another than the
    // attacker's owner (the host's ship on the host's, client 2's ship on client 1's).
    NetMsgHull hu;
    for (auto [owner, hull] : {std::pair{2, 500.0f}, {2, 40.0f}, {0, 1.0f}, {1, -1.0f}, {1, 101.0f}})
        hu.unit = {owner, 1001}, hu.hull = hull, FromClient(1, 19, Bytes(buf, buf + EncodeHull(hu, buf, sizeof buf)));
    NetMsgHit hit;
    for (auto [victim, attacker] : {std::pair{0, 0}, {1, 2}}) {
        hit.victim = {victim, 1001}, hit.attacker = {attacker, 1001}, hit.damage = 1e9f;
        FromClient(1, 18, Bytes(buf, buf + EncodeHit(hit, buf, sizeof buf)));
    }
    FromClient(1, 20, Swap(2, 1002, 1003));
    // Its own ship into a ship that is no station, and a dock time past any stay.
    FromClient(1, 16, Docked(1, 1001, 1005));
    FromClient(1, 14, Order(1, 1001, ACTION_DOCKING, 1e30f));
    EXPECT_EQ(ships[2]->position.x, at.x);
    EXPECT_NE(ships[2]->orderType, ACTION_MOVE);
    EXPECT_GE(CObjectList::IndexOf(ships[2]), 0);
    EXPECT_EQ(stations[2]->dockedUnits[0]->baseValues[UNIT_BASE_HULL].bonus, 0.0f);
    for (CUnit* u : ships)
        EXPECT_EQ(u->hull, 100.0f);
    EXPECT_STREQ(stations[2]->dockedUnits[0]->pilot.pilotName, "Pilot 0");
    EXPECT_GE(CObjectList::IndexOf(ships[1]), 0);
    EXPECT_NE(ships[1]->orderType, ACTION_DOCKING);
    EXPECT_EQ(Got(2), Bytes{});
    hu.unit = {1, 1001}, hu.hull = 40;                         // its own ship's, in range
    FromClient(1, 19, Bytes(buf, buf + EncodeHull(hu, buf, sizeof buf)));
    EXPECT_EQ(ships[1]->hull, 40.0f);
}

// Seen from client 2 (the host, id 0, on client socket 1): the host speaks for none of this
// copy's own units, nor tells of a hit by one of them.
TEST_F(StationMessages, AClientTakesNothingAboutItsOwnUnitsFromTheHost)
{
    BeClientOfHost();
    Bytes state = Payload(13);
    state[0] = 2;
    NetMsgUndocked ud;
    ud.unit = {2, 1002}, ud.stationId = 1000, ud.hull = 99;
    NetMsgHull hu;
    hu.unit = {2, 1001}, hu.hull = 0;
    NetMsgHit hit;
    hit.victim = {1, 1001}, hit.attacker = {2, 1001}, hit.damage = 5;
    const struct { int type; Bytes payload; } rows[] = {
        {13, state},
        {14, Order(2, 1001, ACTION_DEAD, -1.0f)},
        {16, Docked(2, 1001, 1000)},
        {17, Pack(EncodeUndocked, ud)},
        {19, Pack(EncodeHull, hu)},
        {20, Swap(2, 1002, 1003)},
        {18, Pack(EncodeHit, hit)},
    };
    for (const auto& r : rows)
        FromClient(1, r.type, r.payload);
    EXPECT_EQ(ships[2]->position.x, 200.0f);
    EXPECT_NE(ships[2]->orderType, ACTION_DEAD);
    EXPECT_EQ(ships[2]->hull, 100.0f);
    EXPECT_GE(CObjectList::IndexOf(ships[2]), 0);
    EXPECT_EQ(stations[2]->dockedUnits[0]->baseValues[UNIT_BASE_HULL].bonus, 0.0f);
    EXPECT_STREQ(stations[2]->dockedUnits[0]->pilot.pilotName, "Pilot 0");
    EXPECT_EQ(ships[1]->hull, 100.0f);
    // Nor does anyone speak on the radio as this copy's player, with its own ship.
    Bytes chat = Payload(21);
    chat[8] = 2;                                               // the sender's index: ours
    const int refused = g_Network.refusedMessages;
    FromClient(1, 21, chat);
    EXPECT_EQ(g_Network.refusedMessages, refused + 1);
    // The host's word on another player's ship still holds.
    state[0] = 1;
    FromClient(1, 13, state);
    EXPECT_EQ(ships[1]->position.x, 9.0f);
}

// A host in a run folder of the built data set: client 1 announces real units, and debug.txt
// shows what a remote member can write.
class LoadedUnitMessages : public StationMessages {
protected:
    void SetUp() override
    {
        StationMessages::SetUp();
        old_ = std::filesystem::current_path();
        dir_ = testutil::EnterArchiveRunDir("korvane-net");
        g_Settings.useFileManager = g_Settings.debugOut = 1;
        CFileManager::Init();
        device_.Install(true);
        DebugOut(nullptr);
    }
    void TearDown() override
    {
        device_.Remove();
        CFileManager::Release();
        StationMessages::TearDown();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    static Bytes NewUnit(int id, const char* path, float scale = 1.0f, float speed = 5.0f, bool craft = true,
                         Vec3 at = Vec3(1, 2, 3), int owner = 1)
    {
        NetMsgNewUnit u;
        DecodeNewUnit(Payload(11).data(), int(Payload(11).size()), &u);
        std::snprintf(u.path, sizeof u.path, "%s", path);
        u.id = id, u.scale = Vec3(scale, scale, scale), u.speed = speed, u.craft = craft, u.position = at, u.owner = owner;
        return Pack(EncodeNewUnit, u);
    }
    static Bytes Hit(NetUnitRef victim, NetUnitRef attacker, float damage)
    {
        NetMsgHit h;
        h.victim = victim, h.attacker = attacker, h.damage = damage;
        return Pack(EncodeHit, h);
    }
    // The member flies its unit there as its states tell, ten a second at its engine's speed.
    void FlyTo(CUnit* u, Vec3 to)
    {
        for (Vec3 at = u->position; at.x != to.x || at.y != to.y || at.z != to.z; g_TestLobbyNow += 100) {
            const Vec3 way = to - at;
            const float step = (u->engineMax + 50.0f) * 0.1f, left = Vec3Length(way);
            at = left <= step ? to : at + way * (step / left);
            FromClient(1, 13, State({1, u->pilot.objectId}, at, u->engineMax));
        }
    }
    // The bay lets out a ship whose stay ended (a station here has no gate to run it); the
    // ships after it move up a place, as in the game's bay.
    void Launch(CUnit* u)
    {
        CUnit** bay = stations[1]->dockedUnits;
        if (CUnit** d = std::find(bay, bay + kMaxDocked, u); u && d != bay + kMaxDocked)
            *std::copy(d + 1, bay + kMaxDocked, d) = nullptr, --stations[1]->dockedCount, CObjectList::Add(u);
    }
    // A unit of this copy's map, made as it begins to run: every member's map makes it too.
    CUnit* OwnStart(int id, const char* path, Vec3 at)
    {
        CUnit* own = new CUnit();
        MakeShip(*own, GTYPE_SP_NPCSHIP, at);
        own->pilot.ownerId = 0, own->pilot.objectId = id;
        std::snprintf(own->descriptionPath, sizeof own->descriptionPath, "%s", path);
        CObjectList::Add(own);
        g_Network.startUnits = -1;
        return own;
    }
    static int Lines(const std::string& part)
    {
        std::ifstream f("debug.txt");
        int n = 0;
        for (std::string l; std::getline(f, l); n += l.find(part) != std::string::npos) {}
        return n;
    }
    static constexpr const char* kHound = "Data/Space/Ship/Hound.M2/Main.obj";
    std::filesystem::path old_, dir_;
    testutil::NullDeviceSwap device_;
};

// Client 1's own units: what none of them could have done, sent one after another, each
// refused without a trace on the host but its line.
TEST_F(LoadedUnitMessages, OwnUnitsCanDoOnlyWhatTheyCould)
{
    FromClient(1, 11, NewUnit(200, kHound));                  // a real craft with lasers M5
    CUnit* hound = CObjectList::FindByIdAndOwner(200, 1);
    ASSERT_TRUE(hound);
    const char* laser = "Data/Space/Bullet/Laser M5/Main.obj";
    EXPECT_EQ(Got(2), Bytes{11});
    const uint32_t units = CObjectList::unitCount[1];
    const int bullets = CObjectList::CountBullets();
    auto bullet = [](NetUnitRef shooter, const char* path) {
        NetMsgBullet m;
        std::snprintf(m.path, sizeof m.path, "%s", path);
        m.shooterId = shooter.id, m.shooterOwner = shooter.owner, m.forward = Vec3(0, 0, 1), m.up = Vec3(0, 1, 0);
        return Pack(EncodeBullet, m);
    };
    auto order = [](int code, int subState, Vec3 to) {
        NetMsgOrder m;
        m.unit = {1, 200}, m.order = code, m.subState = subState, m.destination = to;
        return Pack(EncodeOrder, m);
    };
    const float big = 3e38f;
    // waitMs: the real time before it comes.
    const struct { int type; Bytes payload; int from = 1; uint32_t waitMs = 0; } rows[] = {
        {18, Hit({0, 1001}, {1, 200}, 1e9f)},                 // one shot of a laser is no 1e9
        {12, bullet({1, 200}, laser), 2},                     // client 2 firing client 1's laser
        {12, bullet({1, 200}, "Data/Space/Bullet/Missile M9/Main.obj")},   // a weapon it lacks
        {13, State({1, 200}, Vec3(big, 0, 0), 5)},            // out of the world
        {13, State({1, 200}, Vec3(0, 0, 0), big)},            // a speed that rams like a weapon
        {14, order(ACTION_GET_DAMAGE, 0, Vec3())},             // no order a unit has
        {14, order(ACTION_MOVE, 99, Vec3())},
        {14, order(ACTION_MOVE, 0, Vec3(0, big, 0))},
        {11, NewUnit(1011, kHound, 1e30f)},                    // scales
        {11, NewUnit(1012, kHound, 0.0f)},
        {11, NewUnit(1013, kHound, -1.0f)},
        {11, NewUnit(1014, kHound, 1.0f, big)},
        {11, NewUnit(1015, "Data/Space/Bullet/Laser M2/Main.obj", 1, 0, false)},   // a bullet is no unit
        {11, NewUnit(1016, "Data/Space/Item/Laser Weapon/Laser M3/Main.obj", 1, 0, false)},
        {11, NewUnit(1017, kHound, 1, 5, true, Vec3(0, 0, -700))},   // where no copy makes a unit
        {13, State({1, 200}, Vec3(0, 0, 5000), 5)},           // a jump, faster than it flies
        {11, NewUnit(200, kHound, 1, 5, true, Vec3(0, 0, 5000))},   // the same jump, announced again
        {13, State({1, 200}, Vec3(0, 0, 90000), 5), 1, 600000},   // a jump: no silence fills its moves' budget
        {18, Hit({0, 1001}, {1, 200}, 1.0f)},                  // on a ship 90000 units away
        {16, Docked(1, 200, 1000)},                           // into its station 90000 units away
    };
    ships[0]->position = stations[1]->position = Vec3(0, 0, 90000);
    for (const auto& r : rows) {
        g_TestLobbyNow += r.waitMs;
        FromClient(r.from, r.type, r.payload);
    }
    EXPECT_EQ(ships[0]->hull, 100.0f);
    EXPECT_EQ(CObjectList::unitCount[1], units);
    EXPECT_EQ(Got(2), Bytes{});
    EXPECT_GE(CObjectList::IndexOf(hound), 0);
    ships[0]->position = Vec3();
    // A shot of its laser, and a hit one laser shot can make from near by, are taken.
    g_TestLobbyNow += 600000;
    FromClient(1, 13, State({1, 200}, Vec3(0, 0, 300), 5));
    FromClient(1, 12, bullet({1, 200}, laser));
    EXPECT_EQ(CObjectList::CountBullets(), bullets + 1);
    FromClient(1, 18, Hit({0, 1001}, {1, 200}, 2.0f));
    EXPECT_EQ(ships[0]->hull, 98.0f);
    // Dead (dying with its last point of hull, as on its owner's copy), it hits nothing.
    FromClient(1, 14, order(ACTION_DEAD, 0, Vec3()));
    EXPECT_EQ(hound->hull, 1.0f);
    FromClient(1, 18, Hit({0, 1001}, {1, 200}, 1.0f));
    EXPECT_EQ(ships[0]->hull, 98.0f);
    // Gone, it is none to announce again; the next mercenary's weapons start loading as it comes.
    CObjectList::Remove(hound);
    g_TestLobbyNow += 10000;
    FromClient(1, 11, NewUnit(200, kHound));
    EXPECT_FALSE(CObjectList::FindByIdAndOwner(200, 1));
    FromClient(1, 11, NewUnit(201, kHound));
    ASSERT_TRUE(CObjectList::FindByIdAndOwner(201, 1));
    for (int i = 0; i < 10; ++i)
        FromClient(1, 12, bullet({1, 201}, laser));
    EXPECT_EQ(CObjectList::CountBullets(), bullets + 1);
}

// A member's bursts: hits only of shots this copy saw (but for a few lost on the way), shots
// and rockets no faster than its craft's weapons give them, rams only as hard as it flew, and a
// wall of shots that leaves this copy and the other players room for their own.
TEST_F(LoadedUnitMessages, HitsAndShotsComeNoFasterThanTheWeaponsFire)
{
    FromClient(1, 11, NewUnit(200, kHound));                  // two lasers M5 and a rocket launcher
    CUnit* hound = CObjectList::FindByIdAndOwner(200, 1);
    ASSERT_TRUE(hound);
    float best = 0, laserDamage = 0;
    const char* laser = nullptr;
    const char* rocket = nullptr;
    int rounds = 0;
    for (int i = 0; i < hound->itemCount; ++i) {
        const CItem* it = hound->items[i];
        if (it->kind < GTYPE_BLLST_WEAPON || it->kind > GTYPE_MISSL_WEAPON)
            continue;
        best = std::max(best, it->bulletDamage);
        (it->kind == GTYPE_LASER_WEAPON ? laser : rocket) = it->bulletPath;
        laserDamage = it->kind == GTYPE_LASER_WEAPON ? it->bulletDamage : laserDamage;
        rounds = it->kind == GTYPE_LASER_WEAPON ? rounds : it->maxAmmo;
    }
    ASSERT_TRUE(laser && rocket && rounds > 0 && laserDamage < best);
    auto shot = [](const char* path, int owner = 1) {
        NetMsgBullet m;
        std::snprintf(m.path, sizeof m.path, "%s", path);
        m.shooterId = 200, m.shooterOwner = owner, m.forward = Vec3(0, 0, 1), m.up = Vec3(0, 1, 0);
        return Pack(EncodeBullet, m);
    };
    // Shots it fired while this copy loaded, read in a bunch as the map begins: those past what
    // its weapons fire are dropped, but no refusal.
    for (int i = 0; i < 50; ++i)
        FromClient(1, 12, shot(laser));
    EXPECT_EQ(Lines("more than its weapons fire"), 0);
    g_TestLobbyNow += 10000;
    FromClient(1, 13, State({1, 200}, Vec3(0, 0, 1500), 0));  // out of ramming reach, in firing reach
    ships[0]->hullMax = ships[0]->hull = 3000.0f;
    auto burst = [&](float damage, int n) {
        const float before = ships[0]->hull;
        for (int i = 0; i < n; ++i)
            FromClient(1, 18, Hit({0, 1001}, {1, 200}, damage));
        return before - ships[0]->hull;
    };
    // 200 of its best hits, no shot seen: only the few a lossy link explains.
    EXPECT_EQ(burst(best, 200), kNetLostShotStart * best);
    EXPECT_EQ(Lines("no shot or ram of it seen"), 1);
    FromClient(1, 12, shot(laser)), g_TestLobbyNow += 10000;   // nor one long after its shot's flight
    EXPECT_EQ(burst(laserDamage, 1), 0.0f);
    // 200 shots at once: no more than its weapons fire, and a hit for each (and a few lost ones).
    const int bullets = CObjectList::CountBullets();
    for (int i = 0; i < 200; ++i)
        FromClient(1, 12, shot(laser));
    const int fired = CObjectList::CountBullets() - bullets;
    const float dealt = burst(laserDamage, 200);
    EXPECT_TRUE(fired >= 1 && fired <= 20 && dealt >= float(fired) * laserDamage && dealt <= float(fired + 4) * laserDamage)
        << fired << " " << dealt;
    EXPECT_EQ(Lines("more than its weapons fire"), 1);
    // Beside it and still, a "ram" a second for 30 s, whatever speed it tells, or flying at it
    // while it says it stands: nothing. Flying at it, rams a few in a row and no more.
    g_TestLobbyNow += 60000;
    for (int i = 0; i < 30; ++i, g_TestLobbyNow += 1000) {
        FromClient(1, 13, State({1, 200}, Vec3(0, 0, 300), i < 15 ? 0.0f : 300.0f));
        EXPECT_EQ(burst(20, 1), 0.0f);
    }
    g_TestLobbyNow += 2000;
    for (float z : {420.0f, 390.0f, 360.0f})                   // 30 units in a tenth of a second
        FromClient(1, 13, State({1, 200}, Vec3(0, 0, z), 0)), g_TestLobbyNow += 100;
    EXPECT_EQ(burst(20, 1), 0.0f);
    FromClient(1, 13, State({1, 200}, Vec3(0, 0, 330), 300)), g_TestLobbyNow += 100;
    const float rams = burst(20, 200);
    EXPECT_TRUE(rams >= 20 && rams <= 60) << rams;
    // Its rockets one a second: no more than it has rounds.
    g_TestLobbyNow += 60000;
    const int before = CObjectList::CountBullets();
    for (int i = 0; i < rounds + 5; ++i, g_TestLobbyNow += 1000)
        FromClient(1, 12, shot(rocket));
    EXPECT_EQ(CObjectList::CountBullets() - before, rounds);
    // A wall of lasers at the rate they fire: the copy's own weapons keep their room, and a
    // shot of the other player's craft is still drawn.
    for (int i = 0; i < kMaxBullets; ++i, g_TestLobbyNow += 250)
        FromClient(1, 12, shot(laser));
    EXPECT_EQ(CObjectList::CountBullets(), (kMaxBullets - kNetOwnBulletRoom) / 2);
    FromClient(2, 11, NewUnit(200, kHound, 1, 5, true, Vec3(1, 2, 3), 2));
    g_TestLobbyNow += 10000;
    FromClient(2, 12, shot(laser, 2));
    EXPECT_EQ(CObjectList::CountBullets(), (kMaxBullets - kNetOwnBulletRoom) / 2 + 1);
}

// A member's start group: units this copy's map made too, where it made them, while the
// owner's announcement rounds run; none elsewhere, nor once they are over.
TEST_F(LoadedUnitMessages, TheStartGroupComesWhereTheMapPutsIt)
{
    for (int id : {150, 151}) {
        CUnit* own = new CUnit();
        MakeShip(*own, GTYPE_SP_NPCSHIP, Vec3(0, 0, float(id - 147) * 1000));
        own->pilot.ownerId = 0, own->pilot.objectId = id;
        std::snprintf(own->descriptionPath, sizeof own->descriptionPath, "%s", kHound);
        CObjectList::Add(own);
    }
    g_Network.startUnits = -1;   // the map begins to run now
    for (const auto& [id, z, wait] : {std::tuple{150, 3000, 0}, {151, -4000, 0}, {151, 4000, 20000}})
        g_TestLobbyNow += uint32_t(wait), FromClient(1, 11, NewUnit(id, kHound, 1, 5, true, Vec3(0, 0, float(z))));
    EXPECT_TRUE(CObjectList::FindByIdAndOwner(150, 1));
    EXPECT_FALSE(CObjectList::FindByIdAndOwner(151, 1));
    EXPECT_EQ(Lines("no copy makes it there"), 1);
}

// Every launcher the station menu sells, at its reload floor, fires its rounds faster than
// they fly: every hit of the barrage is taken, the last one after its shooter died.
TEST_F(LoadedUnitMessages, AnHonestBarrageOfEveryLauncherIsTaken)
{
    FromClient(1, 11, NewUnit(201, "Data/Space/Ship/Eagle.M2/Main.obj"));
    CUnit* eagle = CObjectList::FindByIdAndOwner(201, 1);
    ASSERT_TRUE(eagle);
    const CItem* it = nullptr;
    // Back in its bay, launched with the launcher and that reload upgrade, and 2000 units out.
    auto fit = [&](const std::string& launcher, float reload) {
        FlyTo(eagle, stations[1]->position);
        FromClient(1, 16, Docked(1, 201, 1000));
        NetMsgUndocked m;
        m.unit = {1, 201}, m.stationId = 1000, m.weaponCount = 3, m.reload[2] = reload;
        for (int k = 0; k < 3; ++k)
            std::snprintf(m.weaponPaths[k], kNetPathSize, "%s", k < 2 ? "Data/Space/Item/Laser Weapon/Laser M2/Main.obj" : launcher.c_str());
        FromClient(1, 17, Pack(EncodeUndocked, m));
        Launch(eagle);
        g_TestLobbyNow += 10000;
        FlyTo(eagle, Vec3(0, 0, 2000)), g_TestLobbyNow += 10000;
        for (int i = 0; i < eagle->itemCount; ++i)
            it = eagle->items[i]->kind == GTYPE_ROCKT_WEAPON || eagle->items[i]->kind == GTYPE_MISSL_WEAPON ? eagle->items[i] : it;
    };
    // Its rounds spent, docked, and its undocking lost on the way: its states tell that it
    // left the bay, its launcher full again.
    for (int i = 0; i < eagle->itemCount; ++i)
        it = eagle->items[i]->kind == GTYPE_ROCKT_WEAPON || eagle->items[i]->kind == GTYPE_MISSL_WEAPON ? eagle->items[i] : it;
    ASSERT_TRUE(it);
    NetMsgBullet fitted;
    std::snprintf(fitted.path, sizeof fitted.path, "%s", it->bulletPath);
    fitted.shooterId = 201, fitted.shooterOwner = 1, fitted.forward = Vec3(0, 0, -1), fitted.up = Vec3(0, 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < it->maxAmmo; ++r)
            g_TestLobbyNow += uint32_t(it->reloadTime * 1000.0f) + 50, FromClient(1, 12, Pack(EncodeBullet, fitted));
        FlyTo(eagle, stations[1]->position), FromClient(1, 16, Docked(1, 201, 1000)), g_TestLobbyNow += 5000;
        FlyTo(eagle, Vec3(0, 0, 2000));
    }
    EXPECT_EQ(eagle->dockTime, 0u);
    Launch(eagle);
    for (int n = 0; n < 18; ++n) {
        const std::string launcher =
            std::string("Data/Space/Item/Rocket Weapon/") + (n < 9 ? "RL" : "ML") + " M" + std::to_string(n % 9 + 1) + "/Main.obj";
        SCOPED_TRACE(launcher);
        fit(launcher, 0.0f);
        fit(launcher, kUpgradeLauncherReloadFloor - it->baseValues[ITEM_BASE_RELOAD].value);
        ASSERT_FLOAT_EQ(it->reloadTime, kUpgradeLauncherReloadFloor);
        NetMsgBullet b;
        std::snprintf(b.path, sizeof b.path, "%s", it->bulletPath);
        b.shooterId = 201, b.shooterOwner = 1, b.forward = Vec3(0, 0, -1), b.up = Vec3(0, 1, 0);
        ships[0]->hullMax = ships[0]->hull = 3000.0f;
        // A round a second, each striking 3.7 to 5 s after it left.
        for (uint32_t ms = 0, start = g_TestLobbyNow; ms < 40000; ms += 50)
            for (uint32_t r = 0; r < uint32_t(it->maxAmmo); ++r) {
                g_TestLobbyNow = start + ms;
                if (ms == r * 1000)
                    FromClient(1, 12, Pack(EncodeBullet, b));
                if (ms == r * 1000 + 3700 + r % 3 * 650 && n == 17 && r + 1 == uint32_t(it->maxAmmo))
                    FromClient(1, 14, Order(1, 201, ACTION_DEAD, -1.0f));
                if (ms == r * 1000 + 3700 + r % 3 * 650)
                    FromClient(1, 18, Hit({0, 1001}, {1, 201}, it->bulletDamage));
            }
        EXPECT_FLOAT_EQ(3000.0f - ships[0]->hull, float(it->maxAmmo) * it->bulletDamage);
    }
    EXPECT_EQ(Lines("is refused"), 0);
}

// Docked and launched again: upgrades and weapons only on the station menu's scales.
TEST_F(LoadedUnitMessages, UndockingTakesOnlyUpgradesAndWeaponsTheMenuSells)
{
    stations[1]->position = Vec3(0, 0, 8000);
    OwnStart(1010, kHound, Vec3(1, 2, 3));   // a ship of the start group, in the bay
    FromClient(1, 11, NewUnit(1010, kHound));
    CUnit* hound = CObjectList::FindByIdAndOwner(1010, 1);
    ASSERT_TRUE(hound);
    FromClient(1, 16, Docked(1, 1010, 1000));
    ASSERT_EQ(stations[1]->dockedUnits[2], hound);
    auto undock = [&](float hull, float reload, const char* weapon, float manoeuvring = 0) {
        NetMsgUndocked m;
        m.unit = {1, 1010}, m.stationId = 1000, m.hull = hull, m.hasCargo = hound->FindCargoItem() != nullptr;
        m.manoeuvring = manoeuvring;
        m.weaponCount = 1, m.reload[0] = reload;
        std::snprintf(m.weaponPaths[0], kNetPathSize, "%s", weapon);
        return Pack(EncodeUndocked, m);
    };
    const char* m9 = "Data/Space/Item/Laser Weapon/Laser M9/Main.obj";
    auto fitted = [&] {
        std::string paths;
        for (int i = 0; i < hound->itemCount; ++i)
            paths += std::string(hound->items[i]->filePath) + ";";
        return paths;
    };
    const std::string before = fitted();
    for (const Bytes& b : {undock(1e30f, 0, m9), undock(-1e30f, 0, m9), undock(0, -1e30f, m9), undock(0, -5.0f, m9),
                           undock(25, 0, "Data/Space/Bullet/Laser M9/Main.obj"),   // in range, but no weapon
                           undock(25, 0, "Data/Space/Item/Rocket Weapon/ML M2/Main.obj"),
                           undock(255, 0, m9), undock(0, 0, m9, -11.0f),        // past the menu's last step
                           undock(25, 0, "Data\\Space\\Item\\Laser Weapon\\Laser M9\\Main.obj")})   // no model it sells
        FromClient(1, 17, b);
    EXPECT_EQ(hound->baseValues[UNIT_BASE_HULL].bonus, 0.0f);
    EXPECT_EQ(fitted(), before);
    EXPECT_NE(hound->dockTime, 0u);                           // still in the bay
    EXPECT_EQ(Got(2), (Bytes{11, 16}));                        // and nothing went on
    FromClient(1, 17, undock(25, -0.05f, m9));                 // what a player can buy
    EXPECT_EQ(hound->baseValues[UNIT_BASE_HULL].bonus, 25.0f);
    EXPECT_NE(fitted().find(m9), std::string::npos);
    // Launched, it flies on from the bay, far from where it was announced (as a ship that
    // starts in the bay is).
    NetMsgUnitState st;
    st.unit = {1, 1010}, st.forward = Vec3(0, 0, 1), st.up = Vec3(0, 1, 0);
    st.position = stations[1]->position + Vec3(0, 0, stations[1]->boundsRadius + 20.0f);
    FromClient(1, 13, Pack(EncodeUnitState, st));
    EXPECT_EQ(hound->position.z, st.position.z);
}

// A member announcing fresh units without end owns no more than a player can, and each
// remote line is written at most once a second, with its count.
TEST_F(LoadedUnitMessages, FloodsOfUnitsAndHitsAreBoundedAndLogOnceASecond)
{
    // The host's map begins to run (its first step below) with the most units a network map
    // gives a copy (4 players on a map with an alien station: 20); every member has as many.
    constexpr int kStart = 20;
    for (int id = 10; id < 10 + kStart - 1; ++id)
        OwnStart(id, kHound, Vec3(0, float(id) * 100, 0))->pilot.side = 0;
    // Client 1's start group, whose pilots' private data does not exist: the loader's own
    // line is one of his too.
    NetMsgNewUnit nobody;
    ASSERT_TRUE(DecodeNewUnit(NewUnit(0, kHound).data(), int(NewUnit(0, kHound).size()), &nobody));
    std::snprintf(nobody.privateName, sizeof nobody.privateName, "Human/Nobody");
    for (int i = 0; i < kStart - 5; ++i) {                    // 5 are the fixture's
        nobody.id = 10 + i, nobody.position = Vec3(0, float(nobody.id) * 100, 0);
        FromClient(1, 11, Pack(EncodeNewUnit, nobody));
    }
    EXPECT_EQ(Lines("no private data"), 1);
    // Then every mercenary the order book gives: all of them are his; one more is none.
    for (int id = 200; id < 200 + kMaxDocked + 1; ++id)
        FromClient(1, 11, NewUnit(id, kHound));
    EXPECT_TRUE(CObjectList::FindByIdAndOwner(200 + kMaxDocked - 1, 1));
    EXPECT_FALSE(CObjectList::FindByIdAndOwner(200 + kMaxDocked, 1));
    // A unit nobody could name again, announced again and again, is none.
    const uint32_t units = CObjectList::unitCount[1];
    for (int i = 0; i < 3; ++i)
        FromClient(1, 11, NewUnit(-1, kHound));
    EXPECT_EQ(CObjectList::unitCount[1], units);
    for (int i = 0; i < g_Network.OwnUnitBound() + 20; ++i)
        FromClient(1, 11, NewUnit(2000 + i, kHound));
    int owned = 0;
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i)
        owned += CObjectList::units[1][i]->pilot.ownerId == 1;
    EXPECT_EQ(owned, 3 + kStart - 5 + kMaxDocked);
    for (int i = 0; i < 200; ++i) {
        FromClient(1, 11, NewUnit(3000 + i, "Data/Space/Bullet/Laser M2/Main.obj"));
        FromClient(1, 18, Hit({0, 1001}, {1, 1001}, 0.0f));   // a bump of nothing
        FromClient(1, 14, Order(1, 5000 + i, ACTION_MOVE, -1.0f));
        FromClient(1, 19, Bytes{1, 2, 3});
        // A transport between ends this copy never has, as the unit's next step meets it.
        NetMsgOrder o;
        o.unit = {1, 1001}, o.order = ACTION_TRANSPORT, o.targetIds[0] = 77, o.targetIds[1] = 78;
        FromClient(1, 14, Pack(EncodeOrder, o));
        ships[1]->RunAiOrder(0.016f);
    }
    EXPECT_LE(Lines("has no end"), 2);
    EXPECT_GE(Lines("has no end"), 1);
    // The flood takes well under a second here: a second line would be a line too many.
    EXPECT_LE(Lines("is hit for"), 2);
    EXPECT_LE(Lines("is refused"), 4);
    EXPECT_LE(Lines("is no unit"), 2);
    EXPECT_GE(Lines("is hit for"), 1);
    // A new game begins: the counts they held back are written first.
    const int held = Lines("more since the last line");
    g_Network.lobbyState = NET_HOST_STARTING, g_Network.Update();
    EXPECT_GT(Lines("more since the last line"), held);
}

// Orders that come before their unit wait for it, and go on after its announcement.
TEST_F(LoadedUnitMessages, AnOrderBeforeItsUnitIsAppliedWhenTheUnitArrives)
{
    for (int id = 1010; id <= 1014; ++id)
        OwnStart(id, kHound, Vec3(1, 2, 3));
    OwnStart(1099, "Data/Space/Station/Base 01/Main.obj", Vec3(1, 2, 3));
    FromClient(1, 14, Order(1, 1010, ACTION_DOCKING, 30.0f));
    FromClient(1, 11, NewUnit(1010, kHound));
    CUnit* hound = CObjectList::FindByIdAndOwner(1010, 1);
    ASSERT_TRUE(hound);
    EXPECT_EQ(hound->orderType, ACTION_DOCKING);
    EXPECT_EQ(hound->target, stations[1]);
    EXPECT_EQ(Got(2), (Bytes{11, 14}));
    // So does a docking; told again with the announcement (wherever the owner keeps a ship
    // in the bay), as the owner repeats those of its bay's ships, it changes nothing.
    const int refused = g_Network.refusedMessages;
    for (const Vec3 at : {Vec3(1, 2, 3), Vec3(0, 0, 20000)}) {
        FromClient(1, 16, Docked(1, 1012, 1000));
        FromClient(1, 11, NewUnit(1012, kHound, 1, 5, true, at));
    }
    // Nor do its states from the map's centre, 6000 units off, where the player's own ship
    // waits for the map's opening: it stays in the bay.
    stations[1]->position = Vec3(0, 0, 6000);
    for (int i = 0; i < 5; ++i, g_TestLobbyNow += 100)
        FromClient(1, 13, State({1, 1012}, Vec3(1, 2, 3), 0));
    EXPECT_NE(CObjectList::FindShipInStation(1012, 1)->dockTime, 0u);
    // By its bay they do once its owner told it docked (its undocking lost), but not one this
    // copy's own bay took in ahead of its owner's word.
    for (CUnit* d : {stations[1]->dockedUnits[0], stations[1]->dockedUnits[1]})
        d->dockTime = 30;
    FromClient(1, 16, Docked(1, 1002, 1000));
    for (int id : {1002, 1003})
        FromClient(1, 13, State({1, id}, stations[1]->position, 0));
    EXPECT_EQ(CObjectList::FindShipInStation(1002, 1)->dockTime, 0u);
    EXPECT_EQ(CObjectList::FindShipInStation(1003, 1)->dockTime, 30u);
    EXPECT_EQ(stations[1]->dockedCount, 3);
    EXPECT_EQ(stations[1]->dockedUnits[2], CObjectList::FindShipInStation(1012, 1));
    EXPECT_EQ(Lines("farther than it flies"), 0);
    // Or one into a station not announced yet.
    FromClient(1, 16, Docked(1, 1010, 1099));
    FromClient(1, 11, NewUnit(1099, "Data/Space/Station/Base 01/Main.obj"));
    ASSERT_TRUE(CObjectList::FindByIdAndOwner(1099, 1));
    EXPECT_EQ(CObjectList::FindByIdAndOwner(1099, 1)->dockedUnits[0], hound);
    Got(2);
    // A state, a hull, a shot, a hit and a chat line before their unit are no refusals: the
    // line goes on after the announcement, and so do the next state and hull; others' or
    // impossible ones are refused.
    NetMsgUnitState st;
    DecodeUnitState(Payload(13).data(), int(Payload(13).size()), &st);
    NetMsgHull hu;
    NetMsgBullet shot;
    std::snprintf(shot.path, sizeof shot.path, "Data/Space/Bullet/Laser M5/Main.obj");
    shot.shooterId = 1014, shot.shooterOwner = 1;
    const NetMsgChat chat{-1, 1014, 1, "early"};
    st.unit = hu.unit = {1, 1014}, st.position = Vec3(2, 2, 3), hu.hull = 30;
    const auto send = [&](int type) {
        FromClient(1, type, type == 13 ? Pack(EncodeUnitState, st) : type == 19 ? Pack(EncodeHull, hu)
                          : type == 12 ? Pack(EncodeBullet, shot) : type == 18 ? Hit({0, 1001}, st.unit, 5) : Pack(EncodeChat, chat));
    };
    send(13), send(19), send(12), send(18), send(21), FromClient(1, 11, NewUnit(1014, kHound)), send(13), send(19);
    EXPECT_EQ(Got(2), (Bytes{11, 21, 13, 19}));
    EXPECT_EQ(Lines("a shot"), 0);
    EXPECT_EQ(Lines("chat from player 2: early"), 1);
    hu.hull = -1, send(19);
    st.unit = hu.unit = {2, 1015}, send(13), send(19);
    EXPECT_EQ(g_Network.refusedMessages, refused + 3);
    // They wait as long as the owner's announcement rounds go on: a unit may come with the
    // last (the players meanwhile keep in touch); one for a unit that never comes is dropped
    // after that, with its line.
    FromClient(1, 14, Order(1, 1013, ACTION_DOCKING, 30.0f));
    FromClient(1, 14, Order(1, 1020, ACTION_DOCKING, 30.0f));
    for (int step = 0; step < 4; ++step) {
        Advance(double(kNetAnnounceRoundMs) * 1.8);
        FromClient(1, 255, {}), FromClient(2, 255, {});
        if (step == 2)
            FromClient(1, 11, NewUnit(1013, kHound));
    }
    ASSERT_TRUE(CObjectList::FindByIdAndOwner(1013, 1));
    EXPECT_EQ(CObjectList::FindByIdAndOwner(1013, 1)->orderType, ACTION_DOCKING);
    EXPECT_EQ(Lines("found no unit"), 1);
    EXPECT_EQ(g_Network.refusedMessages, refused + 4);
    // Another member's flood of orders for units it never announces leaves an early order
    // of client 2's in its own share.
    FromClient(2, 14, Order(2, 1011, ACTION_DOCKING, 30.0f));
    for (int i = 0; i < kNetPendingOrders; ++i)
        FromClient(1, 14, Order(1, 5000 + i, ACTION_MOVE, -1.0f));
    NetMsgNewUnit second;
    ASSERT_TRUE(DecodeNewUnit(NewUnit(1011, kHound).data(), int(NewUnit(1011, kHound).size()), &second));
    second.owner = 2;
    FromClient(2, 11, Pack(EncodeNewUnit, second));
    CUnit* late = CObjectList::FindByIdAndOwner(1011, 2);
    ASSERT_TRUE(late);
    EXPECT_EQ(late->orderType, ACTION_DOCKING);
    EXPECT_EQ(late->target, stations[2]);
}

TEST_F(GameMessages, RelaysArriveByteForByte)
{
    for (int type : {13, 14, 19, 21}) {
        SCOPED_TRACE(type);
        Bytes sent{uint8_t(type)};
        const Bytes p = Payload(type);
        sent.insert(sent.end(), p.begin(), p.end());
        FromClient(1, type, p);
        uint8_t buf[kNetMessageSize];
        NetAddress from;
        const int n = NetRecvFrom(clients[2], buf, sizeof buf, &from);
        ASSERT_GT(n, 0);
        EXPECT_EQ(Bytes(buf, buf + n), sent);
        EXPECT_EQ(Got(2), Bytes{});
    }
}

// Seen from a client (own id 2, entry 2): the host (id 0) is on client socket 1's address,
// the other client (id 1) on client socket 2's.
TEST_F(GameMessages, HostLeavingOrDestroyedHandsOverToTheNextPlayer)
{
    for (int type : {8, 9}) {
        SCOPED_TRACE(type);
        CNetSession& s = g_Network.session;
        s.playerCount = 3;
        for (int i = 0; i < 3; ++i)
            s.SetAddress(i, NetMakeAddress(PeerHost((i + 1) % 3), kNetPort)), s.playerIds[i] = i;
        s.ownIndex = 2, s.role = 1, s.hostIndex = 0;
        s.TouchAll();
        g_Network.lobbyState = NET_CLIENT_IN_GAME;
        ships[0]->orderType = ACTION_STAY;
        const NetAddress host = NetMakeAddress(PeerHost(1), kNetPort);
        FromClient(2, type, Bytes(reinterpret_cast<const uint8_t*>(&host), reinterpret_cast<const uint8_t*>(&host) + 16));
        EXPECT_EQ(s.playerCount, 3);                           // only the host says so
        FromClient(1, type, Bytes(reinterpret_cast<const uint8_t*>(&host), reinterpret_cast<const uint8_t*>(&host) + 16));
        EXPECT_EQ(s.playerCount, 2);
        EXPECT_EQ(ships[0]->orderType, ACTION_DEAD);
        EXPECT_EQ(s.hostIndex, 1);
        EXPECT_EQ(Got(2), Bytes{10});                          // the next one is told to host
        Got(1);
    }
}

TEST_F(GameMessages, HandOverIsTakenOnlyByTheNextPlayerOnceTheHostIsSilent)
{
    // This copy is id 1, next after the host (id 0 on client socket 1); id 2 on socket 2.
    CNetSession& s = g_Network.session;
    const uint32_t order[3] = {PeerHost(1), PeerHost(0), PeerHost(2)};
    for (int i = 0; i < 3; ++i)
        s.SetAddress(i, NetMakeAddress(order[i], kNetPort)), s.playerIds[i] = i;
    s.ownIndex = 1, s.role = 1, s.hostIndex = 0;
    s.TouchAll();
    g_Network.lobbyState = NET_CLIENT_IN_GAME;
    FromClient(2, 10, {});                                     // the host is alive: no second host
    FromClient(1, 10, {});                                     // nor from the host itself
    EXPECT_EQ(g_Network.lobbyState, NET_CLIENT_IN_GAME);
    Advance(2500.0);
    FromClient(2, 10, {});
    EXPECT_EQ(g_Network.lobbyState, NET_HOST_IN_GAME);
    EXPECT_EQ(s.role, 0);
    EXPECT_EQ(s.hostIndex, 1);
}

} // namespace

// A hostile member's ways to end another player's game, each as it was tried, each refused.
TEST_F(LoadedUnitMessages, AHostileMemberHasOnlyWhatItsPlayerCould)
{
    for (int id : {1010, 1011})
        OwnStart(id, kHound, Vec3(1, 2, 3));
    stations[1]->position = Vec3(0, 0, 8000);
    ships[0]->hullMax = ships[0]->hull = 3000.0f;
    auto his = [](int from, int to) {
        int n = 0;
        for (int id = from; id < to; ++id)
            n += CObjectList::FindByIdAndOwner(id, 1) != nullptr;
        return n;
    };
    // 30 ships "leaving the bay" beside its station; 30 "mercenaries" (the first a station).
    for (int id = 1100; id < 1130; ++id)
        FromClient(1, 11, NewUnit(id, kHound, 1, 5, true, stations[1]->position + Vec3(0, 0, 50)));
    EXPECT_EQ(his(1100, 1130), 0);
    for (int id = 200; id < 230; ++id)
        FromClient(1, 11, NewUnit(id, id == 200 ? "Data/Space/Station/Base 01/Main.obj" : kHound));
    EXPECT_EQ(his(200, 230), kMaxDocked - 1);
    // 40 states 300 units apart, back to back.
    CUnit* hound = CObjectList::FindByIdAndOwner(201, 1);
    ASSERT_TRUE(hound);
    for (int i = 1; i <= 40; ++i)
        FromClient(1, 13, State({1, 201}, Vec3(0, 0, 300.0f * float(i)), 5));
    EXPECT_LT(hound->position.z, 3000.0f);
    // Docking from the map's centre: a mercenary never flown and a player's ship that waited
    // there, telling its states, are taken; a ship of the start group flown back is not.
    FromClient(1, 11, NewUnit(1010, kHound));
    FromClient(1, 11, NewUnit(1011, kHound));
    FromClient(1, 13, State({1, 1010}, Vec3(0, 0, 300), 5)), g_TestLobbyNow += 1000;
    FromClient(1, 13, State({1, 1010}, Vec3(1, 2, 3), 5));
    for (int i = 0; i < 20; ++i, g_TestLobbyNow += 100)
        FromClient(1, 13, State({1, 1011}, Vec3(0, 0, 0), 0));
    for (int id : {202, 1010, 1011})
        FromClient(1, 16, Docked(1, id, 1000));
    EXPECT_EQ(stations[1]->dockedCount, 3);
    EXPECT_EQ(CObjectList::FindByIdAndOwner(1010, 1)->target, nullptr);
    // Refits at 0.11 s reloads are none; the fitted weapons as they are, one.
    auto refit = [&](float reload) {
        NetMsgUndocked m;
        m.unit = {1, 201}, m.stationId = 1000;
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < hound->itemCount; ++i)
                if (const CItem* it = hound->items[i]; it->kind > GTYPE_BLLST_WEAPON && it->kind <= GTYPE_MISSL_WEAPON &&
                                                      (it->kind == GTYPE_LASER_WEAPON) == (pass == 0)) {
                    std::snprintf(m.weaponPaths[m.weaponCount], kNetPathSize, "%s", it->filePath);
                    m.reload[m.weaponCount++] = reload > 0 ? reload - it->baseValues[ITEM_BASE_RELOAD].value : 0;
                }
        FromClient(1, 17, Pack(EncodeUndocked, m));
    };
    stations[1]->position = Vec3(0, 0, 500);
    FlyTo(hound, stations[1]->position);
    FromClient(1, 16, Docked(1, 201, 1000));
    refit(0.11f);
    EXPECT_NE(hound->dockTime, 0u);
    g_TestLobbyNow += 20000;
    refit(0), Launch(hound);
    ASSERT_EQ(hound->dockTime, 0u);
    // Its rockets fired as it leaves, docked and launched again at once: they are not restocked.
    const CItem* launcher = nullptr;
    for (int i = 0; i < hound->itemCount; ++i)
        launcher = hound->items[i]->kind == GTYPE_ROCKT_WEAPON ? hound->items[i] : launcher;
    ASSERT_TRUE(launcher);
    auto shots = [&](const char* path, int n, uint32_t stepMs) {
        const int before = CObjectList::CountBullets();
        NetMsgBullet b;
        std::snprintf(b.path, sizeof b.path, "%s", path);
        b.shooterId = 201, b.shooterOwner = 1, b.forward = Vec3(0, 0, 1), b.up = Vec3(0, 1, 0);
        for (int i = 0; i < n; ++i, g_TestLobbyNow += stepMs)
            FromClient(1, 12, Pack(EncodeBullet, b));
        return CObjectList::CountBullets() - before;
    };
    const std::string rocket = launcher->bulletPath;   // refits make new items
    const int rounds = launcher->maxAmmo;
    const float strong = launcher->bulletDamage;
    std::string laser;
    float weak = 0;
    for (int i = 0; i < hound->itemCount; ++i)
        if (hound->items[i]->kind == GTYPE_LASER_WEAPON)
            laser = hound->items[i]->bulletPath, weak = hound->items[i]->bulletDamage;
    // A rocket, then a laser: each hit goes to the weakest shot that deals it. None goes to a
    // shot that could not reach the victim.
    int fired = shots(rocket.c_str(), 1, 20) + shots(laser.c_str(), 1, 20);
    const float lost = g_Network.lostShots[1];
    for (float d : {weak, strong})
        FromClient(1, 18, Hit({0, 1001}, {1, 201}, d));
    EXPECT_EQ(ships[0]->hull, 3000.0f - weak - strong);
    EXPECT_EQ(g_Network.lostShots[1], lost);
    ships[0]->position = Vec3(0, 0, -1e5f);
    shots(laser.c_str(), 1, 20), FromClient(1, 18, Hit({0, 1001}, {1, 201}, weak));
    ships[0]->position = Vec3();
    EXPECT_EQ(ships[0]->hull, 3000.0f - weak - strong);
    fired += shots(rocket.c_str(), 30, 20);
    FromClient(1, 16, Docked(1, 201, 1000)), refit(0), Launch(hound);
    EXPECT_EQ(fired + shots(rocket.c_str(), 30, 1000), rounds + 1);
    // A ship shaking on the spot 300 units off at its states' own pace, saying it flies as
    // fast as a ship may, or 400 off twice as fast: its "rams" are none.
    CUnit* shaker = CObjectList::FindByIdAndOwner(203, 1);
    ASSERT_TRUE(shaker);
    for (const auto& [off, ms, says] : {std::tuple{300.0f, 100u, 340.0f}, {400.0f, 50u, 240.0f}}) {
        FlyTo(shaker, Vec3(0, 0, -off - shaker->boundsRadius)), g_TestLobbyNow += 3000;
        for (int i = 0; i < 40; ++i, g_TestLobbyNow += 10) {
            FromClient(1, 13, State({1, 203}, shaker->position + Vec3(0, 0, i % 2 ? 34.0f : -34.0f), says));
            g_TestLobbyNow += ms - 10;
            FromClient(1, 18, Hit({0, 1001}, {1, 203}, strong + 1));   // more than a shot, less than a ram
        }
    }
    // Nor one flying by, a little farther off than it flies in a second.
    const float v = shaker->engineMax * 2 - 40;
    const Vec3 by = Vec3(-2 * v, 0, -(v + 106) - shaker->boundsRadius - ships[0]->boundsRadius);
    FlyTo(shaker, by), g_TestLobbyNow += 3000;
    for (int i = 0; i < 40; ++i) {
        FromClient(1, 13, State({1, 203}, by + Vec3(v * 0.1f * float(i), 0, 0), shaker->engineMax * 2)), g_TestLobbyNow += 99;
        FromClient(1, 18, Hit({0, 1001}, {1, 203}, strong + 6)), g_TestLobbyNow += 1;
    }
    EXPECT_EQ(ships[0]->hull, 3000.0f - weak - strong);
    // A flood that the socket cannot hold, and refusals held back: the log tells both.
    g_Network.dropsLoggedAt = timeGetTime() - 1000, g_Network.Update();   // a second of the log's
    for (int i = 0; i < 5000; ++i)
        NetSendTo(clients[2], Bytes{19, 1, 2}.data(), 3, NetMakeAddress(PeerHost(0), kNetPort));
    g_Network.dropsLoggedAt = timeGetTime() - 1000;
    // The game ends: what the rate-limited lines still held back is written.
    ReceiveAll(g_Network), g_Network.Update(), g_Network.Shutdown();
    EXPECT_EQ(Lines("904 datagrams lost on a full socket; player 3 sent"), 1);
    EXPECT_EQ(Lines("message 19 of 3 bytes from player 3 is refused ("), 1);
}

// A client whose host keeps a third player's shots to itself: that player's hits come one a
// second as its weapons deal them and are taken; a burst of them is not.
TEST_F(LoadedUnitMessages, AThirdPlayersHitsWithoutHisShotsAreTakenAsHisWeaponsFire)
{
    BeClientOfHost();
    FromClient(1, 11, NewUnit(200, kHound));
    const CUnit* hound = CObjectList::FindByIdAndOwner(200, 1);
    ASSERT_TRUE(hound);
    float weak = 0;
    for (int i = 0; i < hound->itemCount; ++i)
        weak = hound->items[i]->kind == GTYPE_LASER_WEAPON ? hound->items[i]->bulletDamage : weak;
    ships[2]->hullMax = ships[2]->hull = 3000.0f;
    for (int i = 0; i < 10; ++i)
        g_TestLobbyNow += 1000, FromClient(1, 18, Hit({2, 1001}, {1, 200}, weak));
    EXPECT_EQ(ships[2]->hull, 3000.0f - 10 * weak);
    for (int i = 0; i < 100; ++i)
        FromClient(1, 18, Hit({2, 1001}, {1, 200}, weak));
    EXPECT_GT(ships[2]->hull, 3000.0f - 60 * weak);
}

// Seeded runs of one member's messages of every type, at the frame times a player has.
class MemberRuns : public LoadedUnitMessages, public ::testing::WithParamInterface<int> {
protected:
    int Pick(int n) { return int(rng_() % uint32_t(n)); }
    static std::string Model(const char* kind, int n) { return std::string("Data/Space/") + kind + " M" + std::to_string(n) + "/Main.obj"; }
    std::mt19937 rng_{uint32_t(GetParam())};
};

// Hostile: whatever it sends, our ship loses no more than the units its player could have
// (its start group and the order book's) deal in the time, by weapons and rams.
TEST_P(MemberRuns, AHostileMemberDealsNoMoreThanItsPlayerCould)
{
    OwnStart(1010, kHound, Vec3(1, 2, 3));
    ships[0]->hullMax = ships[0]->hull = 1e6f;
    const Vec3 places[] = {Vec3(1, 2, 3), stations[1]->position, Vec3(0, 0, 60), Vec3(0, 0, 5000), ships[2]->position};
    const char* units[] = {kHound, "Data/Space/Ship/Eagle.M2/Main.obj", "Data/Space/Station/Base 01/Main.obj", kLightShipModels[3]};
    const char* weapons[] = {"Bullet/Laser", "Bullet/Rocket", "Bullet/Missile", "Item/Laser Weapon/Laser", "Item/Rocket Weapon/RL"};
    const int ids[] = {200, 201, 202, 215, 216, 1001, 1002, 1005, 1010, 1100};
    const uint32_t start = g_TestLobbyNow;
    for (int step = 0; step < 1500; ++step) {
        g_TestLobbyNow += uint32_t(16 + Pick(85));
        const int id = ids[Pick(10)];
        const Vec3 at = places[Pick(5)] + Vec3(float(Pick(61) - 30), 0, float(Pick(61) - 30));
        NetMsgBullet b;
        NetMsgUndocked u;
        const NetMsgChat chat{-1, id, 1, "hi"};
        switch (Pick(11)) {
        case 0: FromClient(1, 11, NewUnit(id, units[Pick(4)], 1, float(Pick(300)), true, at)); break;
        case 1:
            std::snprintf(b.path, sizeof b.path, "%s", Model(weapons[Pick(3)], 1 + Pick(9)).c_str());
            b.shooterId = id, b.shooterOwner = 1, b.forward = Vec3(0, 0, 1), b.up = Vec3(0, 1, 0);
            FromClient(1, 12, Pack(EncodeBullet, b));
            break;
        case 2: FromClient(1, 13, State({1, id}, at, float(Pick(300)))); break;
        case 3: FromClient(1, 14, Order(1, id, Pick(12), float(Pick(3)) - 1)); break;
        case 4: FromClient(1, 16, Docked(1, id, 1000)); break;
        case 5:
            u.unit = {1, id}, u.stationId = 1000, u.hull = float(Pick(300)), u.manoeuvring = -0.25f * float(Pick(40));
            for (u.weaponCount = 0; u.weaponCount < Pick(4); ++u.weaponCount) {
                std::snprintf(u.weaponPaths[u.weaponCount], kNetPathSize, "%s", Model(weapons[3 + Pick(2)], 1 + Pick(9)).c_str());
                u.reload[u.weaponCount] = -0.01f * float(Pick(200));
            }
            FromClient(1, 17, Pack(EncodeUndocked, u));
            break;
        case 6: case 10: FromClient(1, 18, Hit({0, 1001}, {1, id}, std::pow(10.0f, float(Pick(50)) * 0.1f))); break;
        case 7: FromClient(1, 19, Pack(EncodeHull, NetMsgHull{{1, id}, float(Pick(200))})); break;
        case 8: FromClient(1, 20, Swap(1, id, ids[Pick(10)])); break;
        default: FromClient(1, 21, Pack(EncodeChat, chat)); break;
        }
        if (Pick(50) == 0)
            Launch(CObjectList::FindShipInStation(id, 1));
    }
    const float seconds = float(g_TestLobbyNow - start) * 0.001f + 2.0f;
    float most = 0;   // what one unit of his, the strongest, deals at most
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* a = CObjectList::units[1][i];
        if (a->pilot.ownerId != 1)
            continue;
        float rate = (a->engineMax * 2 + 100) * std::max(a->manoeuvring, ships[0]->manoeuvring) / 40 * 1.5f, burst = 0;
        for (int k = 0; k < a->itemCount; ++k)
            if (const CItem* it = a->items[k]; it->kind > GTYPE_BLLST_WEAPON && it->kind <= GTYPE_MISSL_WEAPON) {
                rate += it->bulletDamage / std::max(it->reloadTime, it->kind == GTYPE_LASER_WEAPON ? 0.185f : 0.91f);
                burst += it->bulletDamage * float(it->maxAmmo + 6);
            }
        most = std::max(most, rate * seconds + burst);
    }
    EXPECT_LE(1e6f - ships[0]->hull, most * float(6 + kMaxDocked));
}
// Honest, at 10 % loss: its mercenaries come as ordered (told three times, as a late unit is),
// fly at their engines' speed, fire at their weapons' reloads and tell the hits of most shots,
// dock, stay, leave refitted on the menu's scales, and come again: nothing is refused.
TEST_P(MemberRuns, AnHonestMemberAtTenPercentLossIsRefusedNothing)
{
    auto send = [&](int type, const Bytes& payload) {
        if (Pick(10) != 0)
            FromClient(1, type, payload);
    };
    struct Merc {
        int id = 0, phase = 0, told = 0, shots = 0, launches = 0;
        const char* model = nullptr;
        CUnit* u = nullptr;   // this copy's
        Vec3 at = Vec3(1, 2, 3), goal;
        uint32_t since = 0, lastState = 0, fireAt[kMaxUnitItems] = {};
        int rounds[kMaxUnitItems] = {};
    };
    // The start group's ships in its bay, told docked by its announcement rounds, leave it as
    // the map opens.
    std::vector<Merc> mercs(2);
    for (int i = 0; i < 2; ++i) {
        Merc& m = mercs[size_t(i)];
        m.u = stations[1]->dockedUnits[i], m.id = m.u->pilot.objectId, m.phase = 4, m.since = g_TestLobbyNow;
        m.at = stations[1]->position;
        FromClient(1, 16, Docked(1, m.id, 1000));
    }
    std::vector<std::tuple<uint32_t, int, float>> hits;   // when told, attacker, damage
    const int refused = g_Network.refusedMessages;
    ships[0]->hullMax = ships[0]->hull = 1e6f;
    for (uint32_t now = g_TestLobbyNow, end = now + 90000, last = now, ordered = 0; now < end; last = now) {
        g_TestLobbyNow = now += uint32_t(16 + Pick(85));
        const float dt = float(now - last) * 0.001f;
        if (ordered < 4 && Pick(100) == 0) {
            Merc m;
            m.id = 200 + int(ordered++), m.model = kHeavyShipModels[Pick(10)], m.since = now;
            mercs.push_back(m);
        }
        for (Merc& m : mercs) {
            if (m.u && m.u->dockTime == 0)   // this copy's bay lets out what its owner's did
                Launch(m.u);
            if (m.phase == 0 && now - m.since >= 2000u * uint32_t(m.told) && m.told++ < 3)
                send(11, NewUnit(m.id, m.model, 1, 0, true, m.at));
            if (m.phase == 0 && m.told > 3) {
                m.u = CObjectList::FindByIdAndOwner(m.id, 1);   // lost three times: no unit to follow
                m.phase = m.u ? 1 : 9, m.goal = Vec3(float(Pick(801) - 400), 0, float(400 + Pick(400)));
            }
            if (m.phase == 1 || m.phase == 3) {
                const Vec3 way = m.goal - m.at;
                const float left = Vec3Length(way), step = m.u->engineMax * dt;
                m.at = left <= step ? m.goal : m.at + way * (step / left);
                if (now - m.lastState >= 100)
                    send(13, State({1, m.id}, m.at, m.u->engineMax)), m.lastState = now;
                if (left <= step && m.phase == 3)
                    send(16, Docked(1, m.id, 1000)), m.since = now;
                m.phase += left <= step;
            }
            for (int i = 0; m.phase == 2 && i < m.u->itemCount; ++i) {
                const CItem* it = m.u->items[i];
                if (it->kind <= GTYPE_BLLST_WEAPON || it->kind > GTYPE_MISSL_WEAPON || now < m.fireAt[i] ||
                    (it->kind != GTYPE_LASER_WEAPON && m.rounds[i] >= it->maxAmmo))
                    continue;
                NetMsgBullet b;
                std::snprintf(b.path, sizeof b.path, "%s", it->bulletPath);
                b.shooterId = m.id, b.shooterOwner = 1, b.forward = Vec3(0, 0, -1), b.up = Vec3(0, 1, 0), b.position = m.at;
                send(12, Pack(EncodeBullet, b));
                m.fireAt[i] = now + uint32_t(it->reloadTime * 1000.0f) + 1, ++m.rounds[i];
                if (Pick(10) < 7)
                    hits.emplace_back(now + 300, m.id, it->bulletDamage);
                if (++m.shots % 15 == 0)
                    m.phase = 3, m.goal = stations[1]->position;
            }
            if (m.phase == 4 && now - m.since > 1000u + uint32_t(Pick(2000))) {   // its stay is over: refitted, out
                NetMsgUndocked ud;
                ud.unit = {1, m.id}, ud.stationId = 1000, ud.hasCargo = m.u->FindCargoItem() != nullptr;
                ud.hull = m.u->baseValues[UNIT_BASE_HULL].value < 245 ? 5.0f : 0.0f;
                for (int pass = 0; pass < 2; ++pass)
                    for (int i = 0; i < m.u->itemCount; ++i)
                        if (const CItem* it = m.u->items[i]; (it->kind == GTYPE_LASER_WEAPON) == (pass == 0) &&
                                                            it->kind > GTYPE_BLLST_WEAPON && it->kind <= GTYPE_MISSL_WEAPON)
                            std::snprintf(ud.weaponPaths[ud.weaponCount++], kNetPathSize, "%s", it->filePath);
                send(17, Pack(EncodeUndocked, ud)), ++m.launches;
                m.phase = 1, m.goal = Vec3(float(Pick(801) - 400), 0, float(400 + Pick(400)));
                std::fill(std::begin(m.rounds), std::end(m.rounds), 0);
            }
        }
        for (auto h = hits.begin(); h != hits.end();)
            if (now >= std::get<0>(*h))
                send(18, Hit({0, 1001}, {1, std::get<1>(*h)}, std::get<2>(*h))), h = hits.erase(h);
            else
                ++h;
    }
    EXPECT_EQ(g_Network.refusedMessages, refused);
    EXPECT_EQ(Lines("refused"), 0);
    EXPECT_LT(ships[0]->hull, 1e6f);                           // its hits were taken
    EXPECT_GT(std::count_if(mercs.begin(), mercs.end(), [](const Merc& m) { return m.id >= 200 && m.launches > 1; }), 0);
    EXPECT_FALSE(CObjectList::FindShipInStation(1002, 1) || CObjectList::FindShipInStation(1003, 1));
}
INSTANTIATE_TEST_SUITE_P(Seeds, MemberRuns, ::testing::Range(1, 13));

// A unit announced after the start's rounds (a mercenary delivered) is told on the next two
// keep-alive rounds too: one lost announcement leaves no copy without it for good.
TEST_F(GameMessages, ALateUnitIsAnnouncedThreeTimes)
{
    auto round = [&] { Advance(2100), FromClient(1, 255, {}), FromClient(2, 255, {}); };
    // Delivered after the start's rounds, or before their last: told three times or more.
    for (const int rounds : {kNetAnnounceRounds + 1, kNetAnnounceRounds - 1}) {
        NetResetAnnouncements();
        for (int i = 0; i < rounds; ++i)
            round();
        Got(1);
        g_Network.SendObjectMessage(11, ships[0]);
        for (int i = 0; i < 4; ++i)
            round();
        const Bytes got = Got(1);
        EXPECT_EQ(std::count(got.begin(), got.end(), 11), rounds > kNetAnnounceRounds ? 3 : 4) << rounds;
    }
}
