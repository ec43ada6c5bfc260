/*
 * Runs the network game page through the sub-states in g_NetworkSubState: -1 chooses between
 * hosting and joining, 0 sets up the host's server, 1 is the host's lobby waiting for players, and
 * 2 lists the servers found. Each frame UpdateNetworkPage first lets PageStep watch the network
 * lobby state. PageStep starts the game through StartNetworkGame once the host or the joining
 * client reaches its in-game state; after that UpdateNetworkPage handles the buttons of the
 * current sub-state. OnClickNetworkPage and DrawNetworkPage branch on the same sub-state.
 * AddLanServer, UpdateLanServer and RemoveLanServer keep the list's records, time stamps, entry
 * captions and selection in step. NetworkPageSteps runs the same steps without the mouse, creating
 * the buttons first when CreateNetworkPage has not run.
 */
#include "menus/network_pages.h"

#include <cstdio>
#include <cstring>

#include "app/settings.h"
#include "app/winmain.h"
#include "files/file_manager.h"
#include "files/language.h"
#include "flight_ui/cursor.h"
#include "locations/location_director.h"
#include "locations/single_missions.h"
#include "menus/game_menu.h"
#include "menus/pilots_page.h"
#include "menus/start_logo.h"
#include "platform/net/socket.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"
#include "render/d3d_render.h"
#include "render/draw2d.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/item.h"
#include "world/objects/unit.h"
#include "world/world.h"

LanServerList g_LanServers;
// -1 also leaves PageStep and NetworkPageSteps::Step idle.
int g_NetworkSubState = -1;

namespace {

constexpr unsigned kHeading = 0xC89696;      // (200, 150, 150)
constexpr unsigned kGlow = 0x9632C8;         // (150, 50, 200)
constexpr unsigned kEntryColour = 0xC89664;  // (200, 150, 100)
constexpr unsigned kChoiceColour = 0xC89696;
constexpr unsigned kNameColour = 0x969632;   // (150, 150, 50)
constexpr unsigned kSwitchColour = 0xC864C8; // (200, 100, 200)
constexpr unsigned kArrowColour = 0x9696FA;  // (150, 150, 250)
constexpr unsigned kLabelColour = 0x969696;
constexpr unsigned kStatusColour = 0x966432;
// Indexed by the session's menuChoice; any value outside 0..2 is shown as the first entry.
const char* const kResources[3] = {"Низко", "Средне", "Высоко"};
const char* const kMyGame = "Моя игра";

CMenuButton s_Create, s_Join, s_Name, s_Count[3], s_Resources[3], s_Prev, s_Next;
CMenuButton s_Entries[kMaxLanServers];
// Nonzero while the server name is being typed; UpdateNetworkPage then does nothing but the
// typing.
int s_NameEntry = 0;
// Set by CountMaps, so it is at least 1; the map arrows keep the map index below it.
int s_MapCount = 1;
int s_Picture = -1;
// Set by CreateNetworkPage; until then AddLanServer loads no map picture.
bool s_Created = false;

void ReleasePicture()
{
    // Can be called with no picture loaded; s_Picture always ends at -1.
    if (s_Picture >= 0)
        g_D3DRender.ReleaseTexture(s_Picture);
    s_Picture = -1;
}

void LoadMapPicture(int mapIndex)
{
    ReleasePicture();
    char path[96];
    // The map index is zero-based and the file numbers one-based: index 0 loads "Map 01.bmp". A
    // failed load leaves whatever LoadTexture returned, and DrawPicture draws only ids of 0 or
    // more.
    std::snprintf(path, sizeof path, "Data/Misc/Sectors/Multiplayer/Map %02d.bmp", mapIndex + 1);
    s_Picture = g_D3DRender.LoadTexture(path, 1, -1);
}

// The maps to choose from: one for each single mission present, as far as the data set
// holds the multiplayer map of that number (a missing one could never load).
int CountMaps()
{
    const int missions = CountSingleMissions();
    int n = 0;
    for (int i = 1; i <= missions; ++i) {
        char path[96];
        std::snprintf(path, sizeof path, "Data/Locations.Space/Multiplayer %02d/Main.loc", i);
        const int h = CFileManager::Open(path, FILE_KIND_LOCATIONS);
        // Counting stops at the first missing map, so with 5 missions and maps 01, 02 and 04
        // present the count is 2.
        if (h < 0)
            break;
        CFileManager::Close(h);
        ++n;
    }
    // Never below 1, so the Next arrow's bound s_MapCount - 1 is at least 0.
    return n < 1 ? 1 : n;
}

void SelectOnly(CMenuButton* group, int n, int k)
{
    // Presses button k and releases the others; a k outside 0..n-1, such as -1, releases all of
    // them.
    for (int i = 0; i < n; ++i)
        group[i].SetPressed(i == k);
}

void SetEntryCaption(int i)
{
    char caption[40];
    // The name is put in backquotes and cut to fit the 40-byte caption.
    std::snprintf(caption, sizeof caption, "`%s`", g_LanServers.records[i].ServerName());
    s_Entries[i].SetText(caption);
}

// ---- The page's steps, shared by the clicks and the test hook ----

void ChooseCreate()
{
    CNetSession& s = g_Network.session;
    s_MapCount = CountMaps();
    // Values left in the session from earlier are brought into the ranges the setup buttons can
    // show.
    if (s.MapIndex() < 0 || s.MapIndex() >= s_MapCount)
        s.SetMapIndex(0);
    if (s.maxPlayers < 2 || s.maxPlayers > 4)
        s.maxPlayers = 2;
    LoadMapPicture(s.MapIndex());
    // maxPlayers 2..4 maps to count buttons 0..2; maxPlayers 3 presses the "3" button.
    SelectOnly(s_Count, 3, s.maxPlayers - 2);
    SelectOnly(s_Resources, 3, s.menuChoice < 0 || s.menuChoice > 2 ? 0 : s.menuChoice);
    g_MenuLoadButton.SetText("Продолжить");
    g_MenuLoadButton.SetEnabled(1);
    g_NetworkSubState = 0;
}

void ChooseJoin()
{
    s_MapCount = CountMaps();
    ReleasePicture();
    g_MenuLoadButton.SetText("Подключиться");
    // The list is emptied by its count alone; only entries below the count are drawn or clicked.
    g_LanServers.count = 0;
    g_LanServers.selected = -1;
    g_LanServers.joinRequested = 0;
    for (CMenuButton& b : s_Entries)
        b.SetPressed(0);
    // Without an initialised network the page still changes, but no search starts.
    if (g_Network.initialised)
        g_Network.SetState(NET_CLIENT_SEARCHING);
    g_NetworkSubState = 2;
}

void SetupContinue()
{
    CNetSession& s = g_Network.session;
    // The host counts as the first player and takes name slot 0.
    s.playerCount = 1;
    // Every host its own id, so that two servers never read as one in the list.
    s.SetServerId(int32_t((timeGetTime() * 2654435761u) >> 1) | 1);
    // An empty caption falls back to the translated default name.
    s.SetServerName(s_Name.caption[0] ? s_Name.caption : TranslateText(kMyGame));
    s.SetOwnerName(g_PlayerName);
    std::memset(s.names[0], 0, kNetNameSize);
    // The slot is cleared first and takes at most 15 characters of the player's name plus its
    // terminator.
    std::snprintf(s.names[0], kNetNameSize, "%.15s", g_PlayerName);
    s.lastHeard[0] = g_NetLobbyClock();
    g_NetworkSubState = 1;
    if (g_Network.initialised)
        g_Network.SetState(NET_HOST_LOBBY);
}

void HostStart()
{
    if (!g_Network.initialised)
        return;
    // The shared random seed is taken from the clock just as the start is requested.
    g_NetRandomSeed = timeGetTime();
    g_Network.SetState(NET_HOST_STARTING);
}

void JoinSelected()
{
    LanServerList& l = g_LanServers;
    // With no valid selection nothing happens and the load button keeps its state.
    if (l.selected < 0 || l.selected >= l.count)
        return;
    l.joinRequested = 1;
    // Kept disabled until RemoveLanServer drops the server or the back button re-enables it;
    // PageStep leaves it alone while the join is requested.
    g_MenuLoadButton.SetEnabled(0);
    g_Network.session = l.records[l.selected];
    // The host is heard from now on this copy's own clock.
    g_Network.session.lastHeard[0] = g_NetLobbyClock();
    if (g_Network.initialised)
        g_Network.SetState(NET_CLIENT_JOINING);
}

// The map is loaded by the location loop; inside a running world only the flags are set.
void StartNetworkGame(bool fromMenu)
{
    // Back at -1, PageStep and NetworkPageSteps::Step stop acting on the lobby.
    g_NetworkSubState = -1;
    if (fromMenu) {
        DrawLoadingScreen(0);
        ReleasePicture();
        g_World.UnloadLocation();
    } else {
        ReleasePicture();
    }
    g_GameMode = 2;
    // Network maps follow one another from 41: map index 0 is location 41, index 2 is location 43.
    g_LocationDirector.locationId = g_Network.session.MapIndex() + 41;
    g_WorldIndex = 1;
    g_LocationKind = 1;
    DebugOutF("Network: map %d starts", g_Network.session.MapIndex() + 1);
    // With the menu up the hand-over closes it; otherwise only g_LocationFinished is set, for the
    // running location to end.
    if (g_GameMenuActive)
        CGameMenu::HandOver();
    else
        g_LocationFinished = 1;
}

// What the page does each frame apart from its buttons.
void PageStep(bool fromMenu)
{
    LanServerList& l = g_LanServers;
    if (g_NetworkSubState == 1) {
        if (g_Network.lobbyState == NET_HOST_IN_GAME) {
            StartNetworkGame(fromMenu);
            return;
        }
        // Start is possible only with the lobby full: maxPlayers 3 with 2 players keeps the button
        // disabled.
        g_MenuLoadButton.SetEnabled(g_Network.session.playerCount >= g_Network.session.maxPlayers);
    } else if (g_NetworkSubState == 2) {
        const uint32_t now = g_GameClock.NowMs();
        // Walks backwards because RemoveLanServer moves the later records up. A server not heard
        // from for more than 2 seconds is dropped; the unsigned difference stays right when the
        // clock wraps.
        for (int i = l.count - 1; i >= 0; --i)
            if (double(now - l.stamps[i]) * 0.001 > 2.0)
                RemoveLanServer(l.records[i]);
        if (l.joinRequested && g_Network.lobbyState == NET_CLIENT_IN_GAME) {
            l.joinRequested = 0;
            StartNetworkGame(fromMenu);
            return;
        }
        // While a join is requested the button stays disabled as JoinSelected left it.
        if (!l.joinRequested)
            g_MenuLoadButton.SetEnabled(l.count >= 1);
    }
}

void UpdateTyping()
{
    CNetSession& s = g_Network.session;
    char name[kNetNameSize + 1];
    // Takes at most 16 characters of the current caption.
    std::snprintf(name, sizeof name, "%.16s", s_Name.caption);
    size_t n = std::strlen(name);
    bool changed = false;
    // Backspace takes off one character, if there is one, and returns to typing.
    if (g_TextInputState == TEXT_INPUT_BACKSPACE) {
        if (n > 0)
            name[--n] = 0;
        changed = true;
        g_TextInputState = TEXT_INPUT_TYPING;
    }
    // Every character typed since the last frame, those just before Enter too.
    if (g_TextInputState == TEXT_INPUT_TYPING || g_TextInputState == TEXT_INPUT_ENTER)
        while (const char c = TakeTypedChar())
            if (g_MenuFont.GetTextWidth(1.0f, name) < 150.0f && n < 16 &&
                g_MenuFont.FindChar(static_cast<unsigned char>(c)) != -1) {
                name[n++] = c;
                name[n] = 0;
                changed = true;
            }
    // The button caption changes only when the name did.
    if (changed)
        s_Name.SetText(name);
    switch (g_TextInputState) {
    // Enter keeps the typed name as the server name and gives the pointer back.
    case TEXT_INPUT_ENTER:
        s_NameEntry = 0;
        g_PointerShown = 1;
        g_TextInputState = TEXT_INPUT_OFF;
        s.SetServerName(s_Name.caption);
        break;
    // Esc throws the typed name away, restores the default name and also clears the menu's dialog
    // answer and time.
    case TEXT_INPUT_ESC:
        s_NameEntry = 0;
        g_PointerShown = 1;
        g_MenuDialogAnswer = 0;
        g_MenuDialogTime = 0;
        g_TextInputState = TEXT_INPUT_OFF;
        s_Name.SetText(TranslateText(kMyGame));
        s.SetServerName(s_Name.caption);
        break;
    default:
        break;
    }
}

void DrawBox(float x1, float y1, float x2, float y2)
{
    // A translucent fill under an opaque frame.
    DrawScreenQuadColour(MenuColour(120, 0x320064), x1, y1, x2, y2, nullptr);
    DrawScreenRectColour(MenuColour(255, 0x643296), x1, y1, x2, y2);
}

void DrawHeading(float y, const char* text)
{
    // A glow disc behind the heading, which is always centred at x 500.
    DrawScreenDisc(MenuColour(60, kGlow), 500.0f, y + 12.0f, 60.0f, 3.0f, 0.5f);
    DrawMenuTextCentred(&g_MenuFont, 500.0f, y, TranslateText(text), MenuColour(255, kHeading), kGlow, 1.0f);
}

void DrawLabel(float x, float y, const char* text, unsigned colour, float scale)
{
    g_MenuFont.DrawTextSparkle(x, y, text, MenuColour(255, colour), kGlow, kMenuSparkleSpread, scale);
}

// Four numbered rows of the lobby and the server list.
void DrawRows()
{
    DrawBox(285.0f, 230.0f, 715.0f, 350.0f);
    for (int i = 0; i < 4; ++i) {
        // Row i's line lies at y 260 + 30i. Both halves fade from transparent at the outer ends to
        // the middle at x 500. The numbers at y 237 + 30i sit beside the entries of
        // CreateNetworkPage at y 239 + 30i.
        const float y = 260.0f + 30.0f * i;
        DrawScreenLine(MenuColour(0, 0x643296), MenuColour(200, 0x643296), 285.0f, y, 500.0f, y);
        DrawScreenLine(MenuColour(200, 0x643296), MenuColour(0, 0x643296), 500.0f, y, 705.0f, y);
        DrawScreenDisc(MenuColour(120, kGlow), 300.0f, 245.0f + 30.0f * i, 15.0f, 1.0f, 1.0f);
        char number[8];
        std::snprintf(number, sizeof number, "%d", i + 1);
        DrawLabel(295.0f, 237.0f + 30.0f * i, number, kHeading, 0.8f);
    }
}

void DrawPicture(float x1, float y1, float x2, float y2)
{
    if (s_Picture >= 0)
        DrawScreenQuadTextureIdColour(MenuColour(180, 0xFFFFFF), x1, y1, x2, y2, s_Picture);
    // The frame is drawn even without a picture.
    DrawScreenRectColour(MenuColour(255, 0x643296), x1, y1, x2, y2);
}

void DrawInfo(const CNetSession& s, bool list)
{
    DrawBox(405.0f, 380.0f, 715.0f, 460.0f);
    DrawPicture(295.0f, 370.0f, 425.0f, 500.0f);
    char value[64];
    // The server list shows one more row (the owner), so its rows are 15 units apart instead of
    // 20.
    const float step = list ? 15.0f : 20.0f;
    float y = 390.0f;
    DrawLabel(440.0f, y, TranslateText("Имя сервера:"), kLabelColour, 0.8f);
    std::snprintf(value, sizeof value, "`%s`", s.ServerName());
    DrawLabel(580.0f, y, value, kHeading, 0.8f);
    y += step;
    if (list) {
        DrawLabel(440.0f, y, TranslateText("Владелец:"), kLabelColour, 0.8f);
        DrawLabel(580.0f, y, s.OwnerName(), kHeading, 0.8f);
        y += step;
    }
    DrawLabel(440.0f, y, TranslateText("Число игроков:"), kLabelColour, 0.8f);
    if (list)
        std::snprintf(value, sizeof value, "%d (%d)", s.playerCount, s.maxPlayers);
    else
        std::snprintf(value, sizeof value, "%d", s.playerCount);
    DrawLabel(580.0f, y, value, kHeading, 0.8f);
    y += step;
    DrawLabel(440.0f, y, TranslateText("Объем ресурсов:"), kLabelColour, 0.8f);
    const int level = s.menuChoice >= 0 && s.menuChoice <= 2 ? s.menuChoice : 0;
    DrawLabel(580.0f, y, TranslateText(kResources[level]), kHeading, 0.8f);
}

} // namespace

// 1 until ChooseCreate or ChooseJoin has counted the maps.
int NetworkMapCount() { return s_MapCount; }

// ---- Server list ----

namespace {

// A server is its host's address and its own id (id 0: any id at that address).
int FindServer(const CNetSession& record)
{
    const NetAddress a = record.Address(0);
    for (int i = 0; i < g_LanServers.count; ++i) {
        const CNetSession& r = g_LanServers.records[i];
        // With record id 0 the first server at that address matches.
        if (NetSameHost(r.Address(0), a) && (record.ServerId() == 0 || r.ServerId() == record.ServerId()))
            return i;
    }
    return -1;
}

} // namespace

void AddLanServer(const CNetSession& record)
{
    LanServerList& l = g_LanServers;
    // A known server is refreshed instead of added twice; with the list full a new server is
    // dropped.
    if (UpdateLanServer(record) || l.count >= kMaxLanServers)
        return;
    const int i = l.count;
    l.records[i] = record;
    l.stamps[i] = g_GameClock.NowMs();
    SetEntryCaption(i);
    // The first server added while nothing is selected becomes the selection, pressed, with its
    // map shown once the page is created.
    if (l.selected < 0) {
        l.selected = i;
        s_Entries[i].SetPressed(1);
        if (s_Created)
            LoadMapPicture(record.MapIndex());
    }
    ++l.count;
}

bool UpdateLanServer(const CNetSession& record)
{
    const int i = FindServer(record);
    if (i < 0)
        return false;
    g_LanServers.records[i] = record;
    g_LanServers.stamps[i] = g_GameClock.NowMs();
    // Only the selected entry's caption is refreshed.
    if (i == g_LanServers.selected)
        SetEntryCaption(i);
    return true;
}

void RemoveLanServer(const CNetSession& record)
{
    LanServerList& l = g_LanServers;
    const int i = FindServer(record);
    if (i < 0)
        return;
    // Dropping the server being joined cancels the join and makes the button usable again.
    if (l.joinRequested && i == l.selected) {
        g_MenuLoadButton.SetEnabled(1);
        l.joinRequested = 0;
    }
    for (int j = i; j + 1 < l.count; ++j) {
        l.records[j] = l.records[j + 1];
        l.stamps[j] = l.stamps[j + 1];
    }
    --l.count;
    // The captions follow the records that moved up.
    for (int j = 0; j < l.count; ++j)
        SetEntryCaption(j);
    // The slot freed at the end loses its caption.
    if (l.count < kMaxLanServers)
        s_Entries[l.count].SetText("");
    // The selected server moved up with the others: its highlight goes with it.
    if (l.selected > i)
        --l.selected;
    // When the selection falls off the end it moves to the new last entry. Removing index 2 of 3
    // with 2 selected leaves selection 1, and an emptied list leaves -1. Removing the selected
    // entry elsewhere leaves the selection on the record that moved into its place.
    if (l.selected >= l.count) {
        ReleasePicture();
        l.selected = l.count - 1;
    }
    SelectOnly(s_Entries, kMaxLanServers, l.selected);
}

bool LanServerEntryPressed(int i)
{
    // Indexes outside the entries read as not pressed.
    return i >= 0 && i < kMaxLanServers && s_Entries[i].IsPressed();
}

// ---- The page ----

int CGameMenu::OpenNetworkPage()
{
    // When the network cannot start, the page stays closed and 0 is returned.
    if (g_Network.Init() != 0)
        return 0;
    SetPage(MENU_PAGE_NETWORK);
    g_MenuClosingPage = -1;   // the page opens without a closing page
    return 1;
}

void CGameMenu::CreateNetworkPage()
{
    CFont* f = &g_MenuFont;
    // Entry i sits in list row i, at y 239 + 30i.
    for (int i = 0; i < kMaxLanServers; ++i)
        s_Entries[i].Create(320.0f, 239.0f + 30.0f * i, "", 0, kEntryColour, kGlow, f, 1, 1.0f);
    s_Create.Create(500.0f, 300.0f, "Создать сервер", 2, kChoiceColour, kGlow, f, 1, 1.0f);
    s_Join.Create(500.0f, 360.0f, "Подсоединиться к серверу", 2, kChoiceColour, kGlow, f, 1, 1.0f);
    // The ovals drawn round the two captions (radius 40 stretched 4 and 5 across, 0.6 down).
    s_Create.SetOval(500.0f, 310.0f, 160.0f, 24.0f);
    s_Join.SetOval(500.0f, 370.0f, 200.0f, 24.0f);
    s_Name.Create(385.0f, 265.0f, kMyGame, 2, kNameColour, kGlow, f, 1, 1.0f);
    const char* counts[3] = {"2", "3", "4"};
    for (int k = 0; k < 3; ++k) {
        // Count buttons at x 335, 385 and 435; resource buttons at y 425, 453 and 481, matching
        // the highlights of DrawNetworkPage.
        s_Count[k].Create(335.0f + 50.0f * k, 345.0f, counts[k], 2, kSwitchColour, kGlow, f, 1, 1.0f);
        s_Resources[k].Create(385.0f, 425.0f + 28.0f * k, kResources[k], 2, kSwitchColour, kGlow, f, 1, 1.0f);
    }
    s_Prev.Create(520.0f, 430.0f, "<<<", 0, kArrowColour, kGlow, f, 1, 1.0f);
    s_Next.Create(710.0f, 430.0f, ">>>", 1, kArrowColour, kGlow, f, 1, 1.0f);
    g_NetworkSubState = -1;
    s_NameEntry = 0;
    s_Created = true;
}

void CGameMenu::UpdateNetworkPage()
{
    // While typing, neither the lobby step nor any button is handled.
    if (s_NameEntry) {
        UpdateTyping();
        return;
    }
    PageStep(true);
    // When PageStep has just started a game and the hand-over has left this page, the old
    // sub-state's buttons are not handled.
    if (g_NetworkSubState == -1 && g_MenuPage != MENU_PAGE_NETWORK)
        return;
    CNetSession& s = g_Network.session;
    LanServerList& l = g_LanServers;
    switch (g_NetworkSubState) {
    case -1:
        if (s_Create.WasClicked())
            ChooseCreate();
        else if (s_Join.WasClicked())
            ChooseJoin();
        else if (g_MenuBackButton.WasClicked()) {
            ReleasePicture();
            // Leaving the page shuts the network that OpenNetworkPage started.
            g_Network.Shutdown();
            SetPage(MENU_PAGE_MAIN);
        }
        break;
    case 0:
        if (s_Name.WasClicked()) {
            // The pointer is hidden and typed characters from before are dropped; the return skips
            // the other buttons this frame.
            g_PointerShown = 0;
            g_TextInputState = TEXT_INPUT_TYPING;
            ClearTypedChars();
            s_NameEntry = 1;
            return;
        }
        for (int k = 0; k < 3; ++k) {
            if (s_Count[k].WasClicked()) {
                SelectOnly(s_Count, 3, k);
                s.maxPlayers = k + 2;
            }
            if (s_Resources[k].WasClicked()) {
                SelectOnly(s_Resources, 3, k);
                s.menuChoice = k;
            }
        }
        if (s_Prev.WasClicked()) {
            // The arrows stop at the first and last map, but the picture is reloaded on every
            // click.
            if (s.MapIndex() > 0)
                s.SetMapIndex(s.MapIndex() - 1);
            LoadMapPicture(s.MapIndex());
        }
        if (s_Next.WasClicked()) {
            if (s.MapIndex() < s_MapCount - 1)
                s.SetMapIndex(s.MapIndex() + 1);
            LoadMapPicture(s.MapIndex());
        }
        if (g_MenuLoadButton.WasClicked())
            SetupContinue();
        else if (g_MenuBackButton.WasClicked())
            g_NetworkSubState = -1;
        break;
    case 1:
        // PageStep keeps this button disabled until the lobby is full.
        if (g_MenuLoadButton.WasClicked())
            HostStart();
        if (g_MenuBackButton.WasClicked()) {
            g_MenuLoadButton.SetEnabled(1);
            // The lobby is left and the host returns to the setup with its settings.
            g_Network.SetState(NET_NONE);
            g_NetworkSubState = 0;
        }
        break;
    case 2:
        // While a join is pending the list cannot be reselected or joined again.
        if (!l.joinRequested)
            for (int i = 0; i < l.count; ++i)
                if (s_Entries[i].WasClicked()) {
                    SelectOnly(s_Entries, kMaxLanServers, i);
                    LoadMapPicture(l.records[i].MapIndex());
                    l.selected = i;
                }
        if (!l.joinRequested && g_MenuLoadButton.WasClicked())
            JoinSelected();
        if (g_MenuBackButton.WasClicked()) {
            l.joinRequested = 0;
            g_MenuLoadButton.SetEnabled(1);
            g_Network.SetState(NET_NONE);
            // The records are removed one at a time so that the captions and the selection are
            // reset too; the selection ends at -1.
            while (l.count > 0)
                RemoveLanServer(l.records[l.count - 1]);
            g_NetworkSubState = -1;
        }
        break;
    default:
        break;
    }
}

int CGameMenu::OnClickNetworkPage()
{
    // Each button of the sub-state gets the press; |= does not stop at the first one that takes
    // it.
    int took = 0;
    switch (g_NetworkSubState) {
    case -1:
        took |= s_Create.OnMouseDown();
        took |= s_Join.OnMouseDown();
        break;
    case 0:
        // While typing, clicks are not taken here, not even by the back button.
        if (s_NameEntry)
            return 0;
        took |= s_Name.OnMouseDown();
        for (int k = 0; k < 3; ++k) {
            took |= s_Count[k].OnMouseDown();
            took |= s_Resources[k].OnMouseDown();
        }
        took |= s_Prev.OnMouseDown();
        took |= s_Next.OnMouseDown();
        took |= g_MenuLoadButton.OnMouseDown();
        break;
    case 1:
        took |= g_MenuLoadButton.OnMouseDown();
        break;
    case 2:
        for (int i = 0; i < g_LanServers.count; ++i)
            took |= s_Entries[i].OnMouseDown();
        took |= g_MenuLoadButton.OnMouseDown();
        break;
    default:
        break;
    }
    // The back button takes presses in every sub-state.
    took |= g_MenuBackButton.OnMouseDown();
    return took ? 1 : 0;
}

void CGameMenu::DrawNetworkPage(float)
{
    const CNetSession& s = g_Network.session;
    switch (g_NetworkSubState) {
    case -1:
        DrawHeading(170.0f, "Сетевая игра");
        DrawScreenDisc(MenuColour(80, kGlow), 500.0f, 310.0f, 40.0f, 4.0f, 0.6f);  // the ovals of SetOval
        DrawScreenDisc(MenuColour(80, kGlow), 500.0f, 370.0f, 40.0f, 5.0f, 0.6f);
        s_Create.Draw(1.0f);
        s_Join.Draw(1.0f);
        break;
    case 0: {
        DrawHeading(195.0f, "Создать сервер");
        DrawBox(280.0f, 225.0f, 490.0f, 295.0f);
        DrawScreenRectColour(MenuColour(255, 0x643296), 285.0f, 257.0f, 485.0f, 290.0f);
        DrawMenuTextCentred(&g_MenuFont, 385.0f, 232.0f, TranslateText("Имя сервера:"), MenuColour(255, kHeading), kGlow, 1.0f);
        s_Name.Draw(1.0f);
        if (s_NameEntry) {
            DrawLabel(s_Name.left - 12.0f, 265.0f, "`", kNameColour, 1.0f);
            DrawLabel(s_Name.right + 4.0f, 265.0f, "`", kNameColour, 1.0f);
            // The cursor disc blinks, switching every 400 ms.
            if ((timeGetTime() / 400) % 2 == 0)
                DrawScreenDisc(MenuColour(200, kNameColour), s_Name.right, 275.0f, 18.0f, 0.2f, 1.0f);
        }
        DrawBox(280.0f, 305.0f, 490.0f, 375.0f);
        DrawMenuTextCentred(&g_MenuFont, 385.0f, 312.0f, TranslateText("Число игроков:"), MenuColour(255, kHeading), kGlow, 1.0f);
        // The highlight lies behind the count button of the current maximum.
        const int k = s.maxPlayers - 2;
        if (k >= 0 && k < 3)
            DrawScreenQuadColour(MenuColour(100, 0x000096), 315.0f + 50.0f * k, 340.0f, 355.0f + 50.0f * k, 366.0f, nullptr);
        DrawBox(280.0f, 385.0f, 490.0f, 510.0f);
        DrawMenuTextCentred(&g_MenuFont, 385.0f, 392.0f, TranslateText("Объем ресурсов:"), MenuColour(255, kHeading), kGlow, 1.0f);
        const int r = s.menuChoice;
        if (r >= 0 && r < 3)
            DrawScreenQuadColour(MenuColour(100, 0x000096), 325.0f, 420.0f + 28.0f * r, 445.0f, 446.0f + 28.0f * r, nullptr);
        for (int i = 0; i < 3; ++i) {
            s_Count[i].Draw(1.0f);
            s_Resources[i].Draw(1.0f);
        }
        DrawBox(510.0f, 225.0f, 720.0f, 460.0f);
        DrawPicture(520.0f, 235.0f, 710.0f, 425.0f);
        DrawMenuTextCentred(&g_MenuFont, 615.0f, 432.0f, TranslateText("КАРТА"), MenuColour(255, kHeading), kGlow, 1.0f);
        s_Prev.Draw(1.0f);
        s_Next.Draw(1.0f);
        g_MenuLoadButton.Draw(1.0f);
        break;
    }
    case 1: {
        DrawHeading(195.0f, "Ожидание подключений");
        DrawRows();
        // Joined players, at most four, are shown as ready.
        for (int i = 0; i < s.playerCount && i < 4; ++i) {
            DrawLabel(320.0f, 239.0f + 30.0f * i, s.names[i], kEntryColour, 0.8f);
            char status[64];
            std::snprintf(status, sizeof status, "(%s %s)", TranslateText("Статус:"), TranslateText("готов"));
            DrawLabel(550.0f, 239.0f + 30.0f * i, status, kStatusColour, 0.8f);
        }
        // Each free place up to the maximum is shown as waiting.
        for (int i = s.playerCount; i < s.maxPlayers && i < 4; ++i) {
            char status[64];
            std::snprintf(status, sizeof status, "(%s %s)", TranslateText("Статус:"), TranslateText("ожидание"));
            DrawLabel(550.0f, 239.0f + 30.0f * i, status, kStatusColour, 0.8f);
        }
        DrawInfo(s, false);
        g_MenuLoadButton.Draw(1.0f);
        break;
    }
    case 2: {
        DrawHeading(195.0f, "Выбор сервера");
        DrawRows();
        for (int i = 0; i < g_LanServers.count; ++i)
            s_Entries[i].Draw(0.8f);
        if (g_LanServers.joinRequested)
            DrawMenuTextCentred(&g_MenuFont, 500.0f, 280.0f, TranslateText("Ждите..."), MenuColour(255, kHeading), kGlow, 1.0f);
        if (g_LanServers.selected >= 0 && g_LanServers.selected < g_LanServers.count)
            DrawInfo(g_LanServers.records[g_LanServers.selected], true);
        g_MenuLoadButton.Draw(1.0f);
        break;
    }
    default:
        break;
    }
    g_MenuBackButton.Draw(1.0f);
}

// ---- The page's steps without the mouse (the network test switch) ----

namespace NetworkPageSteps {

void Open(bool host, int players, int map)
{
    // The buttons are created when the menu never did it.
    if (!s_Created)
        CGameMenu::CreateNetworkPage();
    // The network is started only when needed; if it fails nothing else is done.
    if (!g_Network.initialised && g_Network.Init() != 0)
        return;
    if (host) {
        ChooseCreate();
        // The player count is brought into 2..4, and map counts from 1; 0 or a map past the count
        // picks the first map. With 5 maps, map 3 is index 2. ChooseCreate has just counted the
        // maps.
        g_Network.session.maxPlayers = players < 2 ? 2 : players > 4 ? 4 : players;
        g_Network.session.SetMapIndex(map < 1 || map > s_MapCount ? 0 : map - 1);
        SetupContinue();
    } else {
        ChooseJoin();
    }
}

bool Step()
{
    if (g_NetworkSubState < 0)
        return false;
    // With the menu up its UpdateNetworkPage runs PageStep, so it runs here only without the menu.
    if (!g_GameMenuActive)
        PageStep(false);
    // With the game menu up only its own network page runs the lobby.
    return !g_GameMenuActive || g_MenuPage == MENU_PAGE_NETWORK;
}

bool Start()
{
    // The button is enabled only while the lobby is full (PageStep), so a start before then is
    // refused.
    if (!g_MenuLoadButton.IsEnabled())
        return false;
    HostStart();
    return true;
}

void JoinFirst()
{
    // Only on the server list, with no join pending and at least one server found.
    if (g_NetworkSubState != 2 || g_LanServers.joinRequested || g_LanServers.count <= 0)
        return;
    g_LanServers.selected = 0;
    JoinSelected();
}

} // namespace NetworkPageSteps
