// Page 7 of the game menu: creating a network game, joining one, the lobby.
#pragma once
#include <cstdint>

#include "net/network.h"

constexpr int kMaxLanServers = 4;

// The servers announced on the network, as the joining player sees them.
struct LanServerList {
    CNetSession records[kMaxLanServers] = {};
    uint32_t stamps[kMaxLanServers] = {};   // game time of the last announcement
    int count = 0;
    int selected = -1;
    int joinRequested = 0;
};
extern LanServerList g_LanServers;
// -1 the choice, 0 server set-up, 1 host waiting in the lobby, 2 server list.
extern int g_NetworkSubState;

// Called by the lobby step with each announcement (entry 0's address is the sender's).
void AddLanServer(const CNetSession& record);
// True when the record was listed already (and is now refreshed).
bool UpdateLanServer(const CNetSession& record);
// A record with server id 0 names its server by address alone.
void RemoveLanServer(const CNetSession& record);
// The multiplayer maps the data set holds, as counted when the page last chose to create or
// join a game (at least one): a host may name no other.
int NetworkMapCount();
// Whether the list's entry button i shows as selected.
bool LanServerEntryPressed(int i);

// The page's steps as its clicks take them, for the network test switch (app/test_lobby).
namespace NetworkPageSteps {
// Creating a game (players 2..4, map from 1) or searching for one to join.
void Open(bool host, int players, int map);
// The page's own frame step; false while the lobby is not the page's to run this frame.
bool Step();
// The host starts the game once the page lets it; true when it did.
bool Start();
// Joins the first server listed.
void JoinFirst();
}

namespace CGameMenu {
// Opening the page from the main menu: the network starts; 0 keeps the main menu.
int OpenNetworkPage();
void CreateNetworkPage();
void UpdateNetworkPage();
int OnClickNetworkPage();
void DrawNetworkPage(float percent);
}
