#include "app/winmain.h"
#include "app/settings.h"
#include "app/wndproc.h"
#include "audio/audio_manager.h"
#include "files/file_manager.h"
#include "files/language.h"
#include "flight_ui/comm_window.h"
#include "flight_ui/cursor.h"
#include "flight_ui/game_interface.h"
#include "locations/location_director.h"
#include "locations/pilot_profile.h"
#include "locations/sector_save.h"
#include "menus/game_menu.h"
#include "menus/pilots_page.h"
#include "menus/start_logo.h"
#include "menus/station_menu.h"
#include "net/network.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"
#include "platform/win/player_file.h"
#include "render/d3d_render.h"
#include "render/light.h"
#include "render/mesh_container.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/space/unit_space.h"
#include "world/world.h"
#include <cmath>
#include <cstring>

const char* const g_WindowTitles[2] = {"Корвейн", "Korvane"};

WindowHandle g_MainWindow = nullptr;
int g_AppActive = 0;
int g_HasFocus = 0;
int g_QuitRequested = 0;
int g_LocationFinished = 0;
int g_RestartRequested = 0;
int g_TextInputState = 0;
char g_TextInputChar = 0;

namespace {
struct TypedChars {
    char chars[64];
    int count;
} s_Typed{};

// The program's icon, a picture of the data set (Icons/101.bmp).
constexpr int kProgramIcon = 101;

const char* Title()
{
    return g_WindowTitles[g_Settings.language == 1 ? 1 : 0];
}
} // namespace

// Everything a run leaves behind that a start must find as the first start found it, so that a
// second WinMain in one process, and the restart in a new video mode, play as the first run.
// What the start-up steps set themselves (settings, menu pages, the director, the interface)
// is theirs; what follows the window (its focus, the log) stays, and a restart keeps the pilot
// chosen in the menu, which opens on the main page then. Per location: CWorld::ResetForLocation.
void ResetForStart(bool restart)
{
    if (!restart) {
        g_PilotSlot = -1;
        g_PlayerName[0] = 0;
    }

    // The renderer's counters too: the cockpit panels redraw by its frame count.
    g_D3DRender.Reset();
    g_ScreenScaleX = g_ScreenScaleY = 1.0f;

    // Nothing held or typed.
    g_MouseX = g_MouseY = g_MouseWheelDelta = 0.0f;
    g_MouseLeftDown = g_MouseRightDown = 0;
    for (int* key : {&g_KeyEnter, &g_KeyShift, &g_KeyCtrl, &g_KeySpace, &g_KeyPageUp, &g_KeyPageDown, &g_KeyHome,
                     &g_KeyEnd, &g_KeyInsert, &g_KeyDelete, &g_KeyAdd, &g_KeySubtract, &g_KeyLeft, &g_KeyRight,
                     &g_KeyUp, &g_KeyDown, &g_KeyA, &g_KeyD, &g_KeyS, &g_KeyW, &g_KeyEsc, &g_KeyXToggle, &g_DebugView})
        *key = 0;
    g_TextInputState = TEXT_INPUT_OFF;
    g_TextInputChar = 0;
    g_MouseYawInput = g_MousePitchInput = 0.0f;
    g_YawRate = g_PitchRate = g_RollRate = 0.0f;

    // No mission, no world: the last run's units are gone.
    g_GameMode = -1;
    g_MissionResult = -1;
    g_PlayerObject = g_HeroStation = nullptr;
    g_PendingLocationKind = -1;
    g_ViewDistance = 4000.0f;
    for (auto& world : g_SelectedLights)
        world[0] = world[1] = -1;
    g_CommMode = 0;
    CFont::missingFile[0] = 0;
    g_PointerShown = g_PointerEnabled = g_WalkMarkerEnabled = g_PlanetClicksEnabled = 1;
    GameLocalSrand(0);
    ClearTypedChars();
}

void QueueTypedChar(char c)
{
    g_TextInputChar = c;
    // Control characters (the ones Enter, Backspace and Esc post) type nothing.
    if (static_cast<unsigned char>(c) < 0x20)
        return;
    if (s_Typed.count == int(sizeof s_Typed.chars)) {
        DebugOut("WndProc: typed character dropped, 64 are waiting already");
        return;
    }
    s_Typed.chars[s_Typed.count++] = c;
}

bool DropLastTypedChar()
{
    if (s_Typed.count == 0)
        return false;
    --s_Typed.count;
    return true;
}

char TakeTypedChar()
{
    if (s_Typed.count == 0) {
        g_TextInputChar = 0;
        return 0;
    }
    const char c = s_Typed.chars[0];
    --s_Typed.count;
    std::memmove(s_Typed.chars, s_Typed.chars + 1, size_t(s_Typed.count));
    return c;
}

void ClearTypedChars()
{
    s_Typed.count = 0;
    g_TextInputChar = 0;
}

// A font the loaded World archive lacks leaves the menu without captions: the start ends
// after the font's box, shut down as after a run.
static bool EndStartOnMissingFont()
{
    if (!CFont::missingFile[0])
        return false;
    DebugOutF("Start-up: %s cannot be read, the game ends", CFont::missingFile);
    ShutDown();
    DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    return true;
}

bool StartUp(bool restart)
{
    ResetForStart(restart);
    // Until the first frame is shown, one failure (a refused archive) fails every font or
    // part read from it: its box is shown once, not once per font.
    CollapseRepeatedMessages(true);
    LoadSettings();
    if (CountProgramStarts() == 0)
        ResetSettingsToDefaults();
    CFileManager::Init();
    LoadLanguageData();

    // Taken before the log is emptied: a copy started beside another keeps that one's log.
    const RunLock runLock = TakeRunLock();
    if (!restart) {
        if (g_Settings.debugOut && runLock == RUN_LOCK_SHARED)
            DebugOut("Start: another copy of the game runs in this folder; its lines stay in this log");
        else if (g_Settings.debugOut)
            DebugOut(nullptr);
        RegisterClass(Title(), WndProc, kProgramIcon);
    }
    CFileManager::FlushLog();
    // Without the World archive no font, mesh or technique can be read: a menu without
    // captions tells the player nothing the archive's box did not. The start ends here.
    if (CFileManager::Refused(FILE_KIND_WORLD)) {
        DebugOut("Start-up: Data/World cannot be read, the game ends");
        CFileManager::Release();
        ReleaseRunLock();
        return false;
    }
    ClearPlayerFileLeftovers(runLock);

    if (g_D3DRender.InitD3D(g_Settings.windowed) < 0)
        return false;

    int width = 800, height = 600;
    g_D3DRender.GetModeSize(g_Settings.videoMode, &width, &height);
    if (restart && g_MainWindow) {
        MoveWindow(g_MainWindow, 0, 0, width, height, false);
        g_RestartRequested = 0;
    } else {
        g_MainWindow = CreateWindow(Title(), Title(), 0, 0, width, height);
        if (!g_MainWindow) {
            ShowMessage("Can't create the window!", Title(), MB_OK | MB_ICONERROR);
            return false;
        }
        SetCursor(nullptr);
    }

    if (g_D3DRender.CreateDevice(g_MainWindow, g_Settings.windowed) < 0)
        return false;
    if (g_AudioManager.Init() < 0)
        return false;

    if (g_Settings.startLogo)
        ShowStartLogo();

    InitGameInterface();
    if (EndStartOnMissingFont())
        return false;
    CCursor::Init();
    CGameMenu::Load();
    if (EndStartOnMissingFont())
        return false;
    g_World.Init();
    CObjectList::ResetNextId();
    g_LocationDirector.Init();
    CStationMenu::Create();
    return !EndStartOnMissingFont();
}

// Esc in a running mission: the in-game menu with the leave question, or the end
// of the location without the game menu.
void HandleFrameEsc()
{
    if (g_KeyEsc && g_AppActive && !g_LocationDirector.missionOver && g_LocationDirector.locationId < 100) {
        g_KeyEsc = 0;
        if (g_Settings.useGameMenu) {
            if (g_GameMode != 2) {
                // Stops the clock and pauses the sounds with it.
                g_AppActive = 0;
                g_GameClock.Pause();
            }
            std::uint32_t now = std::uint32_t(g_GameClock.gameTime);
            g_GameMenuActive = 1;
            g_MenuPage = 11;
            g_MenuClosingPage = -1;
            g_MenuPageTime = now;
            g_MenuPageProgress = 0.0f;
            g_MenuDialogClosing = 0;
            CGameMenu::OpenDialog(3);
            g_PointerShown = 1;
            CCursor::Update();
            DebugOutF("Esc: location %d paused, game menu opened", g_LocationDirector.locationId);
        } else {
            g_LocationFinished = 1;
            DebugOutF("Esc: location %d finished", g_LocationDirector.locationId);
        }
    }
}

void RunFrameLoop()
{
    while (!g_LocationFinished) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }

        g_World.Frame();
        CollapseRepeatedMessages(false);
        g_LocationDirector.Frame();

        HandleFrameEsc();

        if (g_GameMenuActive)
            CGameMenu::Run();
    }
}

void RunLocationLoop()
{
    while (!g_QuitRequested && !g_LocationFinished) {
        CGameMenu::Run();
        if (g_QuitRequested || g_LocationFinished)
            break;
        g_LocationDirector.LoadNextLocation();

        g_AudioManager.fade = 0.0f;
        g_AudioManager.ApplyVolumes();
        SetCursorPos(int(std::lround(400.0f * g_ScreenScaleX)), int(std::lround(300.0f * g_ScreenScaleY)));
        g_AppActive = 1;

        if (!g_LocationFinished)
            RunFrameLoop();

        g_AudioManager.StopAll();
        DrawLoadingScreen(0);
        g_World.UnloadLocation();

        if (g_QuitRequested)
            break;
        if (!g_Settings.useGameMenu)
            break;
        g_GameMenuActive = 1;
        g_LocationFinished = 0;
    }
}

void ShutDown()
{
    CollapseRepeatedMessages(false);
    ReleaseGameInterface();
    if (CCursor::sheet >= 0)
        g_D3DRender.ReleaseTexture(CCursor::sheet);
    CCursor::sheet = -1;
    CGameMenu::Release();
    CStationMenu::Release();

    CFileManager::Release();
    g_World.Release();
    g_AudioManager.Release();
    g_Network.Shutdown();
    CMeshContainer::ReleaseAllMeshData();
    g_D3DRender.FreeD3DRender();
    SaveSettings();
    // The last write of this run is done: a copy starting now may clear what lies about.
    ReleaseRunLock();
}

int WinMain()
{
    // A close asked of an earlier run in this process (the in-process tests) must not end this one.
    g_QuitRequested = 0;
    g_LocationFinished = 0;
    bool restart = false;
    for (;;) {
        if (!StartUp(restart))
            return 1;
        RunLocationLoop();
        ShutDown();
        if (!g_RestartRequested)
            break;
        g_LocationFinished = 0;
        restart = true;
    }
    DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    return 0;
}
