#include "app/test_lobby.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "locations/location_director.h"
#include "locations/mercenaries.h"
#include "menus/game_menu.h"
#include "menus/network_pages.h"
#include "menus/pilots_page.h"
#include "net/network.h"
#include "platform/net/socket.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/item.h"
#include "world/objects/object_codes.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

// Everything the switch keeps from frame to frame.
struct TestLobby {
    bool started = false, host = false, byClicks = false, closing = false;
    int players = 2, map = 1;
    uint32_t aloneSince = 0;
    // In the map.
    uint32_t lastChat = 0, heardAllAt = 0;
    bool heardAll = false;
    int focusGame = -1, focusStep = 0, playersBefore = 0;
    uint32_t focusAt = 0;
    int shooting = 0;   // 1 from choosing a target to the strike or the miss, then -1
    int targetId = -1, shooterId = -1;
    float startHull = 0.0f;
    uint32_t startTime = 0, lastMove = 0;
    int docking = 0;   // a client's ship sent in: 1 on its way, 2 docked, 3 out again
    bool mercenaries = false;   // every other client's has come
    // In the host's lobby.
    uint32_t fullSince = 0, unfocusedMs = 0, lastTime = 0;
};
TestLobby s_Test;

CUnit* InSpace(int id, int owner)
{
    CUnit* u = CObjectList::FindByIdAndOwner(id, owner);
    return u && u->IsAlive() && CObjectList::IndexOf(u) >= 0 ? u : nullptr;
}

Vec3 Row(const Matrix& m, int r) { return Vec3(m.m[r][0], m.m[r][1], m.m[r][2]); }

// The host shoots at a ship of the first client until a shot strikes home: one of its own
// ships flies to 100 units in front of the target, facing it, from the start of the map (the
// others take no jump, so it flies no faster than its engine lets a ship), and fires once
// every player was heard and the focus test is over. A target or shooter that is gone ends
// the shooting as a miss.
void HostShoots(TestLobby& t, const CNetSession& s, uint32_t now)
{
    if (s.role != 0 || t.shooting < 0 || s.playerCount < 2)
        return;
    CUnit* target = nullptr;
    CUnit* shooter = nullptr;
    if (t.shooting == 0) {
        // The home fleet's ships first: the player's own ship (102) flies the map's opening
        // scene, which moves it out of the line of fire.
        for (int id : {1001, 1002, 1003, 102}) {
            if (!target)
                target = InSpace(id, s.playerIds[1]);
            if (!shooter || !shooter->HasWeapons())
                shooter = InSpace(id, s.ownIndex);
        }
        if (!target || !shooter || !shooter->HasWeapons())
            return;
        t.targetId = target->pilot.objectId;
        t.shooterId = shooter->pilot.objectId;
        t.startHull = target->hull;
        t.shooting = 1;
        DebugOutF("Network: test lobby fires at player %d's unit %d", s.playerIds[1] + 1, t.targetId);
    } else {
        target = InSpace(t.targetId, s.playerIds[1]);
        shooter = InSpace(t.shooterId, s.ownIndex);
    }
    if (!target || !shooter) {
        DebugOutF("Network: test lobby missed player %d's unit %d: it or the shooter is gone", s.playerIds[1] + 1,
                  t.targetId);
        t.shooting = -1;
        return;
    }
    if (target->hull < t.startHull || (t.startTime && now - t.startTime > 20000)) {
        DebugOutF("Network: test lobby %s player %d's unit %d, hull %.0f of %.0f", target->hull < t.startHull ? "hit" : "missed",
                  s.playerIds[1] + 1, t.targetId, target->hull, t.startHull);
        t.shooting = -1;
        return;
    }
    const Vec3 from = target->position + Row(target->worldMatrix, 2) * (100.0f + target->boundsRadius);
    const float seconds = std::min(float(now - (t.lastMove ? t.lastMove : now)) * 0.001f, 0.05f);
    t.lastMove = now;
    const Vec3 way = from - shooter->position;
    const float left = Vec3Length(way), step = (shooter->engineMax * 2.0f + 50.0f) * seconds;
    const Vec3 at = left <= step ? from : shooter->position + way * (step / left);
    shooter->SetLookAt(at, target->position, Row(target->worldMatrix, 1));
    shooter->position = at;
    // Moved by hand: the others learn where it is now, as of a ship that flew there.
    g_Network.SendObjectMessage(13, shooter);
    if (left > step || !t.heardAll || t.focusStep < 3) {
        t.startTime = 0;   // the time to strike runs from its arrival
        return;
    }
    if (!t.startTime)
        t.startTime = now ? now : 1;
    for (int i = 0; i < shooter->itemCount && i < kMaxUnitItems; ++i)
        if (shooter->items[i] && shooter->items[i]->kind == GTYPE_LASER_WEAPON)
            shooter->items[i]->armed = 1;
    shooter->target = target;
    shooter->FireLasers();
}

// Each client, once it heard every player, orders a mercenary from its order book and calls
// a ship of its home group in for a stay of 2 s, as the station menu and the radio do: the
// others see the mercenary come and the ship dock and launch again. It stays until it has
// seen the other clients' mercenaries come.
void DockAndOrder(TestLobby& t, const CNetSession& s)
{
    if (!t.heardAll)
        return;
    bool all = true;
    for (int i = 0; i < s.playerCount && i < kNetMaxPlayers; ++i)
        if (const int id = s.playerIds[i]; id != s.ownIndex && id != 0)   // the host, player 1, orders none
            all = all && (CObjectList::FindByIdAndOwner(200, id) || CObjectList::FindShipInStation(200, id));
    if (all && !t.mercenaries)
        DebugOut("Network: test lobby saw every other client's mercenary");
    t.mercenaries = t.mercenaries || all;
    if (s.role == 0)
        return;
    CUnit* home = CObjectList::FindByIdAndOwner(1000, s.ownIndex);
    CUnit* ship = InSpace(1003, s.ownIndex);
    if (t.docking == 0 && home && ship) {
        const int left = g_LocationDirector.OrderMercenary(kHeavyShipModels[0]);
        ship->SetOrder(ACTION_DOCKING, home, nullptr, 0);
        ship->dockTime = 2;
        t.docking = 1;
        DebugOutF("Network: test lobby calls unit 1003 in and orders a mercenary, %d orders left", left);
    } else if (t.docking == 1 && CObjectList::FindShipInStation(1003, s.ownIndex)) {
        t.docking = 2;
        DebugOut("Network: test lobby's unit 1003 docked");
    } else if (t.docking == 2 && ship) {
        t.docking = 3;
        DebugOut("Network: test lobby's unit 1003 launched again");
    }
}

// Returns false while the focus test holds the rest of the frame.
bool FocusTest(TestLobby& t, const CNetSession& s)
{
    // The host's window loses the focus in the map for 2 s, as a player switching windows
    // does; every player must still be there when it comes back.
    if (t.focusGame != NetGameNumber())
        t.focusGame = NetGameNumber(), t.focusStep = 0, t.playersBefore = 0, t.focusAt = 0;
    if (!t.heardAll || s.role != 0 || t.focusStep >= 3)
        return true;
    const uint32_t real = timeGetTime();
    if (t.focusStep == 0) {
        t.playersBefore = s.playerCount;
        PostMessage(GetMainWindow(), WM_ACTIVATE, WA_INACTIVE, 0);
        PostMessage(GetMainWindow(), WM_KILLFOCUS, 0, 0);
    } else if (t.focusStep == 1 && real - t.focusAt > 2000) {
        PostMessage(GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
        PostMessage(GetMainWindow(), WM_SETFOCUS, 0, 0);
    } else if (t.focusStep != 2 || real - t.focusAt < 200) {
        return false;
    } else {
        DebugOutF("Network: test lobby had %d players as the focus left the map and %d after it came back",
                  t.playersBefore, s.playerCount);
    }
    t.focusAt = real;
    ++t.focusStep;
    return false;
}

void InMap(TestLobby& t)
{
    const uint32_t now = g_GameClock.NowMs();
    const CNetSession& s = g_Network.session;
    const int savedWorld = g_WorldIndex;
    g_WorldIndex = 1;
    // The home station speaks: every copy knows it, wherever the player is.
    CUnit* station = CObjectList::FindByIdAndOwner(1000, s.ownIndex);
    if (station && !t.closing && (t.lastChat == 0 || now - t.lastChat > 2000)) {
        t.lastChat = now ? now : 1;
        char text[64];
        std::snprintf(text, sizeof text, "Hello from %s", g_PlayerName);
        NetChatText chat{-1, station->pilot.objectId, text};
        g_Network.SendObjectMessage(21, station, &chat);
    }
    unsigned others = 0;
    for (int i = 0; i < s.playerCount && i < kNetMaxPlayers; ++i)
        if (s.playerIds[i] != s.ownIndex)
            others |= 1u << (s.playerIds[i] & 31);
    if (!t.heardAll && others && (g_Network.chatHeardFrom & others) == others) {
        t.heardAll = true;
        t.heardAllAt = now;
        DebugOut("Network: test lobby heard every player");
    }
    HostShoots(t, s, now);
    DockAndOrder(t, s);
    g_WorldIndex = savedWorld;
    if (!FocusTest(t, s))
        return;
    // The first client, the target, waits for the host's hit (at most 60 s): other players'
    // hits on its ships (a collision, a mine) do not end its wait.
    const bool target = s.ownIndex == 1 && !(g_Network.ownUnitsHitBy & 1u) && now - t.heardAllAt < 60000;
    if (s.role == 0 && s.playerCount <= 1 && t.heardAll && t.shooting < 1 && !t.aloneSince)
        t.aloneSince = now ? now : 1;
    const bool done = s.role != 0 && t.heardAll && now - t.heardAllAt > 8000 && !target &&
                      ((t.docking >= 3 && t.mercenaries) || now - t.heardAllAt > 60000);
    if (done && !t.closing) {
        t.closing = true;
        DebugOut("Network: test lobby ends");
        PostMessage(GetMainWindow(), WM_CLOSE, 0, 0);
    }
}

void InHostLobby(TestLobby& t)
{
    // The host starts once every player has waited 5 s in the full lobby. Without the focus
    // meanwhile (the test takes it away) it gets it back as the window would.
    const uint32_t now = timeGetTime();
    const bool full = g_Network.session.playerCount >= g_Network.session.maxPlayers;
    if (!full)
        t.fullSince = 0;
    else if (t.fullSince == 0)
        t.fullSince = now ? now : 1;
    if (full && !g_HasFocus && t.lastTime)
        t.unfocusedMs += now - t.lastTime;
    t.lastTime = now;
    if (!full || now - t.fullSince < 5000)
        return;
    if (!g_HasFocus) {
        PostMessage(GetMainWindow(), WM_ACTIVATE, WA_ACTIVE, 0);
        PostMessage(GetMainWindow(), WM_SETFOCUS, 0, 0);
        return;
    }
    const unsigned waited = unsigned(now - t.fullSince);
    if (NetworkPageSteps::Start())
        DebugOutF("Network: test lobby starts after %u ms with every player in, %u ms of them without focus", waited,
                  unsigned(t.unfocusedMs));
}

} // namespace

void TestLobbyStep()
{
    const char* mode = NetTestLobby();
    if (!mode)
        return;
    TestLobby& t = s_Test;
    if (!t.started) {
        t.started = true;
        t.host = std::strncmp(mode, "host", 4) == 0;
        // "clicks": the player's own clicks go through the page; only the game is the switch's.
        t.byClicks = std::strcmp(mode, "clicks") == 0;
        if (t.host)
            std::sscanf(mode, "host:%d:%d", &t.players, &t.map);
        DebugOutF("Network: test lobby as %s", t.host ? "host" : t.byClicks ? "client by clicks" : "client");
        if (t.byClicks)
            return;
        if (!g_PlayerName[0])
            std::snprintf(g_PlayerName, sizeof g_PlayerName, "%s", t.host ? "Host" : "Guest");
        NetworkPageSteps::Open(t.host, t.players, t.map);
        // With the game menu up the page itself runs the lobby and starts the map, as after
        // the player's clicks (the world must not be unloaded from inside its update).
        if (g_GameMenuActive) {
            CGameMenu::SetPage(MENU_PAGE_NETWORK);
            g_MenuClosingPage = -1;
        }
        return;
    }
    // The host, left alone, plays on until the map is his: the results page shows (at most 60 s).
    if (t.host && t.aloneSince && !t.closing &&
        ((g_GameMenuActive && g_MenuPage == MENU_PAGE_RESULTS) || g_GameClock.NowMs() - t.aloneSince > 60000)) {
        t.closing = true;
        DebugOut("Network: test lobby ends");
        PostMessage(GetMainWindow(), WM_CLOSE, 0, 0);
        return;
    }
    if (g_GameMode == 2 && (g_Network.lobbyState == NET_CLIENT_IN_GAME || g_Network.lobbyState == NET_HOST_IN_GAME)) {
        InMap(t);
        return;
    }
    if (t.byClicks || !NetworkPageSteps::Step())
        return;
    if (g_NetworkSubState == 1 && g_Network.lobbyState == NET_HOST_LOBBY)
        InHostLobby(t);
    else
        NetworkPageSteps::JoinFirst();
}
