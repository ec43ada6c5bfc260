// Start-up, shut-down and the restart on the same window, driven with the null
// device, the null sound driver and SDL's dummy video driver: no display needed.
#include "dataset_util.h"
#include "app/settings.h"
#include "app/winmain.h"
#include "app/wndproc.h"
#include "audio/audio_manager.h"
#include "flight_ui/cursor.h"
#include "locations/location_director.h"
#include "menus/end_game.h"
#include "menus/game_menu.h"
#include "menus/pilots_page.h"
#include "platform/gfx/state_device.h"
#include "platform/win/player_file.h"
#include "platform/win/test_switches.h"
#include "render/d3d_render.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/space/unit_space.h"
#include "world/world.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class WinMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        char tmpl[] = "/tmp/korvane-winmain-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
        // Failure boxes (no data here) print rather than wait for a click.
        testutil::UseHeadlessGame(dir_);
        // No data: the first location cannot load, and without the game menu the
        // location loop ends at once.
        std::ofstream("Game.ini") << "[Misc]\nStart logo=0\nUse game menu=0\nDebug out=1\n";
        std::ofstream("debug.txt") << "a line of the last run\n";
        g_QuitRequested = g_LocationFinished = g_RestartRequested = 0;
    }
    void TearDown() override
    {
        if (g_MainWindow) {
            DestroyWindow(g_MainWindow);
            g_MainWindow = nullptr;
        }
        g_QuitRequested = g_LocationFinished = g_RestartRequested = 0;
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    static std::vector<std::string> LogLines()
    {
        std::ifstream in("debug.txt");
        std::vector<std::string> lines;
        std::string l;
        while (std::getline(in, l))
            lines.push_back(l);
        return lines;
    }
    static long Count(const std::vector<std::string>& lines, const std::string& text)
    {
        return std::count(lines.begin(), lines.end(), text);
    }

    fs::path old_, dir_;
};

} // namespace

TEST_F(WinMainTest, RestartMovesTheSameWindowAndKeepsTheLog)
{
    ASSERT_TRUE(StartUp(false));
    WindowHandle first = g_MainWindow;
    ASSERT_NE(first, nullptr);
    // The first start empties the log once.
    EXPECT_EQ(Count(LogLines(), "a line of the last run"), 0);
    // The class exists under the title: a second registration is refused.
    EXPECT_FALSE(RegisterClass(g_WindowTitles[g_Settings.language], WndProc));

    ShutDown();
    DebugOut("between the runs");
    // Something else than the mode's size, so the move shows.
    MoveWindow(first, 0, 0, 320, 200, false);
    g_RestartRequested = 1;

    ASSERT_TRUE(StartUp(true));
    EXPECT_EQ(g_MainWindow, first);
    EXPECT_EQ(g_RestartRequested, 0);
    int w = 0, h = 0, modeW = 0, modeH = 0;
    GetClientSize(g_MainWindow, &w, &h);
    g_D3DRender.GetModeSize(g_Settings.videoMode, &modeW, &modeH);
    EXPECT_EQ(w, modeW);
    EXPECT_EQ(h, modeH);
    // Not emptied on a restart.
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "between the runs"), 1);
    EXPECT_EQ(Count(lines, "CD3DRender::FreeD3DRender() done!"), 1);
    ShutDown();

    // A second copy started beside a running one leaves that one's log as it is.
    std::ofstream("debug.txt") << "the other copy's line\n";
    const int other = open(kRunLockFile, O_RDWR | O_CREAT, 0644);
    ASSERT_EQ(flock(other, LOCK_SH), 0);
    ASSERT_TRUE(StartUp(false));
    ShutDown();
    close(other);
    EXPECT_EQ(Count(LogLines(), "the other copy's line"), 1);
}

TEST_F(WinMainTest, TheWindowShowsTheProgramsIconWhenTheDataSetHasIt)
{
    const fs::path icon = fs::path(KORVANE_GAME_DIR) / "Icons" / "101.bmp";
    if (!fs::exists(icon)) GTEST_SKIP() << "the data set is not built in " << KORVANE_GAME_DIR;
    // Without the picture the window opens all the same, with the system's icon.
    ASSERT_TRUE(StartUp(false));
    EXPECT_FALSE(WindowHasIcon(g_MainWindow));
    ShutDown();
    DestroyWindow(g_MainWindow);
    fs::create_directory("Icons");
    fs::copy_file(icon, "Icons/101.bmp");
    g_MainWindow = CreateWindow(g_WindowTitles[g_Settings.language], "icon", 0, 0, 320, 200);
    ASSERT_NE(g_MainWindow, nullptr);
    EXPECT_TRUE(WindowHasIcon(g_MainWindow));
}

TEST_F(WinMainTest, WinMainRestartsOnceAndEndsWithTheWindowClosed)
{
    // Set before the first run as the settings page would set it during one.
    g_RestartRequested = 1;
    EXPECT_EQ(WinMain(), 0);
    EXPECT_EQ(g_RestartRequested, 0);
    EXPECT_EQ(g_MainWindow, nullptr);
    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(Count(lines, "a line of the last run"), 0);
    // Two full runs in one log: start-up and shut-down twice.
    EXPECT_EQ(Count(lines, "CFileManager::Release() done!"), 2);
    EXPECT_EQ(Count(lines, "CD3DRender::FreeD3DRender() done!"), 2);
    // Shut-down wrote the settings back.
    std::ifstream ini("Game.ini");
    std::stringstream ss;
    ss << ini.rdbuf();
    EXPECT_NE(ss.str().find("Music volume=100"), std::string::npos) << ss.str();
}

namespace {
// The frame loop's Esc step in a running mission with Esc pressed.
void EscInOneFrame(int locationId, int gameMode)
{
    // The window's own start-up notices (focus and the like) first.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    g_AudioManager.ResumeAll();
    ASSERT_EQ(g_AudioManager.paused, 0);
    g_LocationDirector.locationId = locationId;
    g_GameMode = gameMode;
    g_GameMenuActive = 0;
    g_MenuPage = 0;
    g_MenuDialogOpen = 0;
    g_MenuDialogType = 0;
    g_PointerShown = 0;
    g_AppActive = 1;
    g_HasFocus = 1;
    g_LocationFinished = 0;
    g_GameClock.Resume();
    g_KeyEsc = 1;
    HandleFrameEsc();
}
} // namespace

TEST_F(WinMainTest, EscWithTheGameMenuPausesSoundsAndClockAndAsksToLeave)
{
    std::ofstream("Game.ini") << "[Misc]\nStart logo=0\nUse game menu=1\nDebug out=1\n";
    ASSERT_TRUE(StartUp(false));
    ASSERT_EQ(g_Settings.useGameMenu, 1);
    ASSERT_EQ(g_Settings.audio, 1);

    EscInOneFrame(5, 1);
    EXPECT_EQ(g_KeyEsc, 0);
    EXPECT_EQ(g_AudioManager.paused, 1);
    EXPECT_EQ(g_AppActive, 0);
    EXPECT_TRUE(g_GameClock.IsPaused());
    EXPECT_EQ(g_GameMenuActive, 1);
    EXPECT_EQ(g_MenuPage, 11);
    EXPECT_EQ(g_MenuClosingPage, -1);
    EXPECT_EQ(g_MenuDialogOpen, 1);
    EXPECT_EQ(g_MenuDialogType, 3);
    EXPECT_EQ(g_PointerShown, 1);

    // A network game opens the menu but runs on: no pause of sounds or clock.
    g_AudioManager.ResumeAll();
    EscInOneFrame(41, 2);
    EXPECT_EQ(g_AudioManager.paused, 0);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
    EXPECT_EQ(g_GameMenuActive, 1);
    EXPECT_EQ(g_MenuDialogType, 3);
    g_QuitRequested = 0;

    // Menu scene and intros: Esc is left alone.
    EscInOneFrame(100, 1);
    EXPECT_EQ(g_KeyEsc, 1);
    EXPECT_EQ(g_GameMenuActive, 0);
    EXPECT_EQ(g_AppActive, 1);
    g_KeyEsc = 0;
    g_QuitRequested = 0;
    ShutDown();
}

TEST_F(WinMainTest, EscWithoutTheGameMenuFinishesTheLocation)
{
    ASSERT_TRUE(StartUp(false));
    EscInOneFrame(5, 1);
    EXPECT_EQ(g_KeyEsc, 0);
    EXPECT_EQ(g_LocationFinished, 1);
    EXPECT_EQ(g_GameMenuActive, 0);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_EQ(Count(LogLines(), "Esc: location 5 finished"), 1);
    g_QuitRequested = 0;
    ShutDown();
}

// What the files' loading at start-up finds wrong survives the log reset, and each fault is
// one box: a refused archive (whose fonts then all fail), a damaged language file.
TEST_F(WinMainTest, StartUpFileFaultsSurviveTheLogResetAndAreShownOnce)
{
    const std::string head = "// head\n// head\n// head\n";
    struct Row {
        const char* fault;
        int fileManager;
        std::string language;           // loose Data/Language.pd, none when empty
        std::vector<std::string> lines; // in the log once each
        std::vector<std::string> boxes; // on stderr once each
        const char* archive = "Objects"; // the one refused
        bool starts = true;
        std::string hdr = "ab";          // its index
    } rows[] = {
        {"refused archive", 1, "",
         {"CFileManager: archive Data/Objects.hdr refused: index shorter than its entry count"},
         {"[Error!] Can't read archive Data/Objects!", "[Font error!] Init chars enumeration error!"}},
        // Nothing could be drawn: the start ends on the archive's box, before any font's.
        {"refused World archive", 1, "",
         {"CFileManager: archive Data/World.hdr refused: index shorter than its entry count",
          "Start-up: Data/World cannot be read, the game ends", "CFileManager::Release() done!"},
         {"[Error!] Can't read archive Data/World!", "[Error!] Can't read language data file!"}, "World", false},
        // A World archive without the fonts: the first font's box ends the start.
        {"font missing", 1, "", {"Start-up: Data/Misc/Fonts/Arial.18/Main.dat cannot be read, the game ends",
          "CFileManager::Release() done!"}, {"[Font error!] Init chars enumeration error!"}, "World", false,
         std::string(4, '\0')},
        {"language file", 0,
         head + "\"Да\" \"Yes\"\n//////\n\n\nL00 Длинный\nL00 Long\n//////\n\n\n//////\n\n//////\n\n\n\n(Орел) (Eagle)\n//////\n",
         {"LoadLanguageData: 1 texts, 1 long texts, 0 + 0 phrases, 1 names"}, {}},
        {"language file cut short", 0, head + "\"Да\" \"Yes\"\n\"Нет",
         {"LoadLanguageData: Data/Language.pd is damaged: 1 of 2 texts and 1 of 2 pairs in all lack a text, the "
          "file ends in its short texts"},
         {"[Error!] Can't read language data file!"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fault);
        fs::remove_all("Data");
        fs::create_directory("Data");
        std::ofstream("Game.ini") << "[Misc]\nStart logo=0\nUse game menu=0\nDebug out=1\nUse file manager="
                                  << r.fileManager << "\n";
        std::ofstream("debug.txt") << "a line of the last run\n";
        if (r.fileManager) {
            std::ofstream(std::string("Data/") + r.archive + ".hdr") << r.hdr;
            std::ofstream(std::string("Data/") + r.archive + ".pak") << "xx";
        }
        if (!r.language.empty()) std::ofstream("Data/Language.pd") << r.language;
        testing::internal::CaptureStderr();
        ASSERT_EQ(StartUp(false), r.starts);
        const std::string err = testing::internal::GetCapturedStderr();
        if (!r.starts) {
            EXPECT_EQ(g_MainWindow, nullptr) << "no window left open";
            EXPECT_EQ(err.rfind('['), err.rfind(r.boxes.back())) << "the start ends on its box\n" << err;
        }
        const std::vector<std::string> lines = LogLines();
        for (const std::string& l : r.lines) EXPECT_EQ(Count(lines, l), 1) << l;
        EXPECT_EQ(Count(lines, "a line of the last run"), 0);
        if (r.boxes.empty()) {
            EXPECT_EQ(err.find("[Error!]"), std::string::npos) << err;
        }
        for (const std::string& b : r.boxes) {
            EXPECT_NE(err.find(b), std::string::npos) << b << "\n" << err;
            EXPECT_EQ(err.find(b), err.rfind(b)) << b << "\n" << err;
        }
        if (r.starts) ShutDown();
        if (g_MainWindow) {
            DestroyWindow(g_MainWindow);
            g_MainWindow = nullptr;
        }
    }
}

namespace {
// Where the game stands at one frame of a run: the draws so far and every unit of the space
// world with its place and hull.
struct RunPicture {
    unsigned long draws = 0;
    std::vector<float> units;
    int menuPage = -1; std::string pilot;   // the page and the pilot's name the menu shows
};
RunPicture g_picture;
constexpr unsigned kPictureFrame = 150;

void TakePicture(unsigned frame)
{
    if (frame != kPictureFrame)
        return;
    if (auto* dev = static_cast<GfxStateDevice*>(g_D3DRender.device))
        g_picture.draws = dev->Counts().draws;
    g_picture.menuPage = g_MenuPage, g_picture.pilot = g_PlayerName;
    for (uint32_t i = 0; i < CObjectList::unitCount[1]; ++i) {
        const CUnit* u = CObjectList::units[1][i];
        g_picture.units.insert(g_picture.units.end(), {float(u->pilot.objectId), u->position.x, u->position.y, u->position.z, u->hull});
    }
}

// One WinMain in this process with the Game.ini given, in the test location given (or none),
// with the input script given (or none).
RunPicture Play(const char* ini, const char* location, const char* input = nullptr)
{
    std::ofstream("Game.ini") << ini;
    if (location)
        setenv("KORVANE_LOCATION", location, 1);
    else
        unsetenv("KORVANE_LOCATION");
    if (input) {
        std::ofstream("input.txt") << input;
        setenv("KORVANE_INPUT", "input.txt", 1);
    } else {
        unsetenv("KORVANE_INPUT");
    }
    TestSwitchesReset();
    g_picture = RunPicture();
    SetTestFrameHook(TakePicture);
    EXPECT_EQ(WinMain(), 0);
    SetTestFrameHook(nullptr);
    return g_picture;
}
} // namespace

// What a run leaves of a mission (its mode and result), of a station entered and of a turn
// held is reached as the game reaches it; the next start finds none of it.
TEST_F(WinMainTest, ANewStartFindsNoMissionStationOrTurnOfTheLastRun)
{
    const fs::path game = KORVANE_GAME_DIR;
    if (!fs::exists(game / "Data/Locations.hdr"))
        GTEST_SKIP() << "the data set is not built";
    fs::create_directory_symlink(game / "Data", dir_ / "Data");
    setenv("KORVANE_FRAME_MS", "20", 1);
    setenv("KORVANE_FRAMES", "152", 1);
    // The turn: the player holds D to the end of a fight.
    Play("[Game]\nSpace=1\n[Video]\nWindowed=1\n[Audio]\nAudio=0\n[Misc]\nStart logo=0\nUse game menu=0\n",
         "Test Fight", "90 focus_gained\n100 key_down D\n");
    for (const char* v : {"KORVANE_LOCATION", "KORVANE_INPUT", "KORVANE_FRAMES", "KORVANE_FRAME_MS"}) unsetenv(v);
    TestSwitchesReset();
    ASSERT_NE(g_RollRate, 0.0f) << "the fight did not turn";
    std::ofstream("Game.ini") << "[Game]\nSpace=1\n[Video]\nWindowed=1\n[Audio]\nAudio=0\n[Misc]\nStart logo=0\nUse game menu=0\n";
    ASSERT_TRUE(StartUp(false));
    EXPECT_EQ(g_RollRate, 0.0f);
    // The campaign begun, its mission ended, a station's interior asked for.
    g_LocationDirector.LoadNextLocation();
    EndGame(0);
    g_World.RequestLocationKind(2, "Data/Locations.Planet/Inside");
    ASSERT_TRUE(g_GameMode == 1 && g_MissionResult == 0);
    ShutDown();
    DestroyWindow(g_MainWindow);
    g_MainWindow = nullptr;
    ASSERT_TRUE(StartUp(false));
    EXPECT_EQ(g_GameMode, -1);
    EXPECT_EQ(g_MissionResult, -1);
    EXPECT_EQ(g_PendingLocationKind, -1);
    ShutDown();
}

// A second WinMain in one process (as after a restart) plays as the first, frame for frame:
// nothing of an earlier run carries over, neither into the same location nor into the menu,
// not even keys and buttons held when the last run ended. Defined last, so that a run of the
// whole suite in one process (ctest's WinMainTest.AllInOneProcess) plays it after the others.
TEST_F(WinMainTest, ASecondStartInOneProcessPlaysAsTheFirst)
{
    const fs::path game = KORVANE_GAME_DIR;
    if (!fs::exists(game / "Data/Locations.hdr"))
        GTEST_SKIP() << "the data set is not built";
    fs::create_directory_symlink(game / "Data", dir_ / "Data");
    const char* fight = "[Game]\nSpace=1\n[Video]\nWindowed=1\n[Audio]\nAudio=0\n[Misc]\nStart logo=0\nUse game menu=0\n";
    const char* menu = "[Video]\nWindowed=1\n[Audio]\nAudio=0\n[Misc]\nStart logo=0\n";
    setenv("KORVANE_FRAME_MS", "20", 1);
    setenv("KORVANE_FRAMES", std::to_string(kPictureFrame + 2).c_str(), 1);
    const RunPicture firstMenu = Play(menu, nullptr);
    // The player turns, aims and fires to the end of the run, never letting go.
    const char* held = "100 key_down W\n100 key_down D\n110 mouse_move 520 200\n120 lbutton_down 520 200\n";
    const RunPicture firstFight = Play(fight, "Test Fight", held);
    const RunPicture secondFight = Play(fight, "Test Fight", held);
    const RunPicture secondMenu = Play(menu, nullptr);
    unsetenv("KORVANE_LOCATION");
    unsetenv("KORVANE_INPUT");
    unsetenv("KORVANE_FRAMES");
    unsetenv("KORVANE_FRAME_MS");
    TestSwitchesReset();
    ASSERT_GT(firstFight.units.size(), 5 * 5u) << "the fight did not load";
    ASSERT_GT(firstMenu.units.size(), 2 * 5u) << "the menu scene did not load";
    EXPECT_EQ(secondFight.draws, firstFight.draws);
    EXPECT_EQ(secondFight.units, firstFight.units);
    EXPECT_EQ(secondMenu.draws, firstMenu.draws);
    EXPECT_EQ(secondMenu.units, firstMenu.units);
    // The fights chose the demo pilot, as a start without the menu does; the next start has none.
    EXPECT_EQ(secondMenu.menuPage, int(MENU_PAGE_PILOTS));
    EXPECT_EQ(secondMenu.pilot, "");
}
