/*
 * Tests the window procedure by calling WndProc directly with made-up messages, with no window and
 * no running game. Each message's effect is read back from the global key flags, the focus and
 * pause flags, the game clock, the text-entry state and the mouse values. The tests share these
 * globals, so the fixture resets them before and after every test. Within a test, the order of
 * Down and Up calls matters: keys with no Up stay held for the later messages.
 */
#include "app/settings.h"
#include "app/winmain.h"
#include "app/wndproc.h"
#include "flight_ui/cockpit.h"
#include "locations/location_director.h"
#include "menus/game_menu.h"
#include "net/network.h"
#include "render/d3d_render.h"
#include "world/game_clock.h"
#include "world/world.h"
#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {
class WndProcTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    // Puts every global the tests touch back to one known start: the space world (index 1),
    // location kind 1, game mode 1, location 5, active and focused, and no key, button or wheel
    // held. TearDown runs it too, so a failed test leaves nothing behind for the next one.
    static void ResetAll()
    {
        g_Settings = GameSettings();
        g_AppActive = 1;
        g_HasFocus = 1;
        g_QuitRequested = g_LocationFinished = 0;
        g_TextInputState = 0;
        ClearTypedChars();
        g_WorldIndex = 1;
        g_LocationKind = 1;
        g_GameMode = 1;
        g_GameMenuActive = 0;
        g_LocationDirector.locationId = 5;
        g_PlayerObject = nullptr;
        g_DebugView = 0;
        g_KeyXToggle = 0;
        g_Cockpit.shown = 1;
        g_Cockpit.overlayShown = 1;
        g_ScreenScaleX = g_ScreenScaleY = 1.0f;
        g_GameClock.Reset();
        for (int* f : {&g_KeyEnter, &g_KeyShift, &g_KeyCtrl, &g_KeySpace, &g_KeyPageUp, &g_KeyPageDown, &g_KeyHome,
                       &g_KeyEnd, &g_KeyInsert, &g_KeyDelete, &g_KeyAdd, &g_KeySubtract, &g_KeyLeft, &g_KeyRight,
                       &g_KeyUp, &g_KeyDown, &g_KeyA, &g_KeyD, &g_KeyS, &g_KeyW, &g_KeyEsc, &g_MouseLeftDown,
                       &g_MouseRightDown})
            *f = 0;
        g_MouseX = g_MouseY = 0.0f;
        g_MouseWheelDelta = 0.0f;
    }
    // No window handle is passed, so each test reaches the handler's message switch with only the
    // globals set up.
    static LRESULT Send(unsigned msg, WPARAM w = 0, LPARAM l = 0) { return WndProc(nullptr, msg, w, l); }
    // An lParam of 1 is a repeat count of 1 with the previous-state bit clear, which makes it a
    // fresh press.
    static void Down(unsigned vk) { Send(WM_KEYDOWN, vk, 1); }
    // 0xC0000001 sets Win32's previous-state bit (30) and transition bit (31) with a repeat count
    // of 1, the form of a real key release.
    static void Up(unsigned vk) { Send(WM_KEYUP, vk, LPARAM(0xC0000001u)); }
};
} // namespace

TEST_F(WndProcTest, HeldKeysFollowDownAndUpInEveryWorld)
{
    const struct {
        unsigned vk;
        int* flag;
    } keys[] = {
        {VK_RETURN, &g_KeyEnter}, {VK_SHIFT, &g_KeyShift}, {VK_CONTROL, &g_KeyCtrl}, {VK_SPACE, &g_KeySpace},
        {VK_PRIOR, &g_KeyPageUp}, {VK_NEXT, &g_KeyPageDown}, {VK_HOME, &g_KeyHome}, {VK_END, &g_KeyEnd},
        {VK_INSERT, &g_KeyInsert}, {VK_DELETE, &g_KeyDelete}, {VK_ADD, &g_KeyAdd}, {VK_SUBTRACT, &g_KeySubtract},
        {VK_LEFT, &g_KeyLeft}, {VK_RIGHT, &g_KeyRight}, {VK_UP, &g_KeyUp}, {VK_DOWN, &g_KeyDown},
        {VK_ESCAPE, &g_KeyEsc},
    };
    // Both world indexes are run, because these keys must map the same way whether or not the
    // letters steer.
    for (int world = 0; world < 2; ++world) {
        g_WorldIndex = world;
        for (const auto& k : keys) {
            Down(k.vk);
            EXPECT_EQ(*k.flag, 1) << "vk " << k.vk << " world " << world;
            Up(k.vk);
            EXPECT_EQ(*k.flag, 0) << "vk " << k.vk << " world " << world;
        }
    }
}

TEST_F(WndProcTest, LettersSteerByWorld)
{
    // In world 0 the letters act as arrow keys: WASD sets the Left/Right/Up/Down flags and never
    // its own letter flags.
    g_WorldIndex = 0;
    Down('A');
    Down('D');
    Down('W');
    Down('S');
    EXPECT_EQ(g_KeyLeft + g_KeyRight + g_KeyUp + g_KeyDown, 4);
    EXPECT_EQ(g_KeyA + g_KeyD + g_KeyW + g_KeyS, 0);
    Up('A');
    Up('D');
    Up('W');
    Up('S');
    EXPECT_EQ(g_KeyLeft + g_KeyRight + g_KeyUp + g_KeyDown, 0);

    g_WorldIndex = 1;
    Down('A');
    Down('D');
    Down('W');
    Down('S');
    EXPECT_EQ(g_KeyA + g_KeyD + g_KeyW + g_KeyS, 4);
    EXPECT_EQ(g_KeyLeft + g_KeyRight + g_KeyUp + g_KeyDown, 0);
    Up('A');
    Up('D');
    Up('W');
    Up('S');
    EXPECT_EQ(g_KeyA + g_KeyD + g_KeyW + g_KeyS, 0);

    // D with Ctrl is the debug switch, not a steering key.
    Down(VK_CONTROL);
    Down('D');
    EXPECT_EQ(g_KeyD, 0);
}

TEST_F(WndProcTest, DebugKeysNeedTheDebugSetting)
{
    // Ctrl+D with debugOut still 0 leaves g_DebugView unchanged, so the switch depends on the
    // setting.
    Down(VK_CONTROL);
    Down('D');
    EXPECT_EQ(g_DebugView, 0);
    g_Settings.debugOut = 1;
    Down('D');
    EXPECT_EQ(g_DebugView, 1);
    Up(VK_CONTROL);
    // Debug view: U hides the cockpit, I its overlay.
    Down('U');
    EXPECT_EQ(g_Cockpit.shown, 0);
    Down('I');
    EXPECT_EQ(g_Cockpit.overlayShown, 0);
    Down(VK_CONTROL);
    Down('D');
    EXPECT_EQ(g_DebugView, 0);
    Up(VK_CONTROL);
    // With debug view off again, U no longer toggles anything, so the cockpit stays hidden from
    // the earlier press.
    Down('U');
    EXPECT_EQ(g_Cockpit.shown, 0);
}

TEST_F(WndProcTest, SpaceToggles)
{
    // X flips g_KeyXToggle on each press instead of following down and up.
    Down('X');
    EXPECT_EQ(g_KeyXToggle, 1);
    Down('X');
    EXPECT_EQ(g_KeyXToggle, 0);
    Down(VK_CONTROL);
    Down(VK_SHIFT);
    Down('I');
    EXPECT_EQ(g_Settings.invertMouse, 1);
    Down('I');
    EXPECT_EQ(g_Settings.invertMouse, 0);
    // Not in the planet world.
    g_WorldIndex = 0;
    Down('I');
    Down('X');
    EXPECT_EQ(g_Settings.invertMouse, 0);
    EXPECT_EQ(g_KeyXToggle, 0);
}

TEST_F(WndProcTest, FocusLossPausesAndFocusGainResumes)
{
    // WA_INACTIVE clears both g_AppActive and g_HasFocus and pauses the clock. WM_KILLFOCUS below
    // pauses it again after it was resumed.
    Send(WM_ACTIVATE, WA_INACTIVE);
    EXPECT_EQ(g_AppActive, 0);
    EXPECT_EQ(g_HasFocus, 0);
    EXPECT_TRUE(g_GameClock.IsPaused());
    Send(WM_ACTIVATE, WA_ACTIVE);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_EQ(g_HasFocus, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
    Send(WM_KILLFOCUS);
    EXPECT_EQ(g_HasFocus, 0);
    EXPECT_TRUE(g_GameClock.IsPaused());
    Send(WM_SETFOCUS);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
}

TEST_F(WndProcTest, NetworkGameGoesOnWithoutFocus)
{
    // Game mode 2 with the network up ignores both focus losses. Only after initialised goes back
    // to 0 does a loss pause the clock.
    g_GameMode = 2;
    g_Network.initialised = 1;
    Send(WM_ACTIVATE, WA_INACTIVE);
    Send(WM_KILLFOCUS);
    g_Network.initialised = 0;
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_EQ(g_HasFocus, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
    // Once the network is shut, the menu pauses as any other.
    Send(WM_KILLFOCUS);
    EXPECT_TRUE(g_GameClock.IsPaused());
}

TEST_F(WndProcTest, PauseKeyTogglesTheGame)
{
    // The clock reads 70000 at pause and is set to 99999 while paused. After the resume it reads
    // 70000 again, so the time spent paused is dropped.
    g_GameClock.gameTime = 70000.0;
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 0);
    EXPECT_TRUE(g_GameClock.IsPaused());
    g_GameClock.gameTime = 99999.0;
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
    // The paused span is not counted.
    EXPECT_EQ(g_GameClock.gameTime, 70000.0);

    // A network game keeps running; only the flag changes.
    g_GameMode = 2;
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 0);
    EXPECT_FALSE(g_GameClock.IsPaused());
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 1);

    // Nothing during location 201 or while the game menu runs.
    g_GameMode = 1;
    // Location 201 and an active game menu each make Pause do nothing.
    g_LocationDirector.locationId = 201;
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 1);
    g_LocationDirector.locationId = 5;
    g_GameMenuActive = 1;
    Down(VK_PAUSE);
    EXPECT_EQ(g_AppActive, 1);
    EXPECT_FALSE(g_GameClock.IsPaused());
}

TEST_F(WndProcTest, CloseEndsTheLocationAndTheProgram)
{
    // WM_CLOSE is handled and returns 0, and it ends both the location and the program.
    EXPECT_EQ(Send(WM_CLOSE), 0);
    EXPECT_EQ(g_QuitRequested, 1);
    EXPECT_EQ(g_LocationFinished, 1);
}

TEST_F(WndProcTest, DockedSpaceWorldPassesInputButStillSeesCloseAndFocus)
{
    // Location kind 2 in world 1 lets key messages through untouched while active. Focus loss
    // still clears both flags, and once inactive, keys are handled again.
    g_WorldIndex = 1;
    g_LocationKind = 2;
    Down(VK_RETURN);
    Down('X');
    EXPECT_EQ(g_KeyEnter, 0);
    EXPECT_EQ(g_KeyXToggle, 0);
    Send(WM_KILLFOCUS);
    EXPECT_EQ(g_HasFocus, 0);
    EXPECT_EQ(g_AppActive, 0);
    // Inactive: the messages are handled again.
    Down(VK_RETURN);
    EXPECT_EQ(g_KeyEnter, 1);
    g_AppActive = 1;
    Send(WM_CLOSE);
    EXPECT_EQ(g_QuitRequested, 1);
}

TEST_F(WndProcTest, TextEntryTakesCharactersAndEditingKeys)
{
    g_TextInputState = TEXT_INPUT_TYPING;
    // In typing state, WM_CHAR stores the character's byte as it comes, here 0xC0, and leaves the
    // state at typing.
    Send(WM_CHAR, 0xC0);  // CP1251 'А'
    EXPECT_EQ(static_cast<unsigned char>(g_TextInputChar), 0xC0);
    EXPECT_EQ(g_TextInputState, TEXT_INPUT_TYPING);
    // Enter while typing moves the state to TEXT_INPUT_ENTER instead of setting g_KeyEnter. Escape
    // below does the same with TEXT_INPUT_ESC.
    Down(VK_RETURN);
    EXPECT_EQ(g_TextInputState, TEXT_INPUT_ENTER);
    EXPECT_EQ(g_KeyEnter, 0);
    g_TextInputState = TEXT_INPUT_TYPING;
    // The first Backspace takes back the character no reader has seen, the next one
    // is the reader's.
    Down(VK_BACK);
    EXPECT_EQ(g_TextInputState, TEXT_INPUT_TYPING);
    EXPECT_EQ(TakeTypedChar(), 0);
    Down(VK_BACK);
    EXPECT_EQ(g_TextInputState, TEXT_INPUT_BACKSPACE);
    g_TextInputState = TEXT_INPUT_TYPING;
    Down(VK_ESCAPE);
    EXPECT_EQ(g_TextInputState, TEXT_INPUT_ESC);
    EXPECT_EQ(g_KeyEsc, 0);
}

TEST_F(WndProcTest, ABurstOfTypedCharactersKeepsTheFirst64)
{
    g_TextInputState = TEXT_INPUT_TYPING;
    // 200 characters go in, but the queue keeps only the first 64, 'a' to 'z' twice and then 'a'
    // to 'l'. The 65th take returns 0, so the other 136 are dropped.
    for (int i = 0; i < 200; ++i)
        Send(WM_CHAR, 'a' + i % 26);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(TakeTypedChar(), char('a' + i % 26)) << i;
    EXPECT_EQ(TakeTypedChar(), 0);
}

TEST_F(WndProcTest, TypedLettersDoNotReachTheFlightKeys)
{
    g_TextInputState = TEXT_INPUT_TYPING;
    // While typing, letter and Space key-downs are swallowed before they can reach the flight
    // flags or the X toggle.
    Down('W');
    Down('X');
    Down(VK_SPACE);
    EXPECT_EQ(g_KeyW, 0);
    EXPECT_EQ(g_KeyXToggle, 0);
    EXPECT_EQ(g_KeySpace, 0);
    // Keys that type nothing still work, and releases always arrive.
    Down(VK_LEFT);
    EXPECT_EQ(g_KeyLeft, 1);
    Up(VK_LEFT);
    EXPECT_EQ(g_KeyLeft, 0);
    // Off again: letters steer.
    g_TextInputState = TEXT_INPUT_OFF;
    Down('W');
    EXPECT_EQ(g_KeyW, 1);
    // With text entry off, WM_CHAR is ignored and g_TextInputChar stays 0.
    Send(WM_CHAR, 'q');
    EXPECT_EQ(g_TextInputChar, 0);
}

TEST_F(WndProcTest, MouseInVirtualUnits)
{
    // Both scales are 1.28, so pixels are divided down to an 800×600 space: 512/1.28 = 400 and
    // 384/1.28 = 300. Button messages also update the position.
    g_ScreenScaleX = 1024.0f / 800.0f;
    g_ScreenScaleY = 768.0f / 600.0f;
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(512, 384));
    EXPECT_FLOAT_EQ(g_MouseX, 400.0f);
    EXPECT_FLOAT_EQ(g_MouseY, 300.0f);
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(1024, 0));
    EXPECT_EQ(g_MouseLeftDown, 1);
    EXPECT_FLOAT_EQ(g_MouseX, 800.0f);
    Send(WM_LBUTTONUP, 0, MAKELPARAM(1024, 0));
    EXPECT_EQ(g_MouseLeftDown, 0);
    Send(WM_RBUTTONDOWN, 0, MAKELPARAM(0, 768));
    EXPECT_EQ(g_MouseRightDown, 1);
    EXPECT_FLOAT_EQ(g_MouseY, 600.0f);
    Send(WM_RBUTTONUP, 0, 0);
    EXPECT_EQ(g_MouseRightDown, 0);
    // The high word carries −240, read as signed, which is two wheel notches of 120. Only a wheel
    // message changes the stored value.
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(-240)), 0);
    EXPECT_FLOAT_EQ(g_MouseWheelDelta, -240.0f);
    // The wheel value stays until the next wheel message.
    Send(WM_MOUSEMOVE, 0, 0);
    EXPECT_FLOAT_EQ(g_MouseWheelDelta, -240.0f);
}

TEST_F(WndProcTest, SocketErrorIsReportedAndTheGameGoesOn)
{
    // Work happens in a fresh temporary directory so that debug.txt holds only this test's output.
    // The old directory is restored at the end.
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char tmpl[] = "/tmp/korvane-wp-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(chdir(tmpl), 0);
    setenv("KORVANE_FRAMES", "1", 1);
    g_Settings.debugOut = 1;
    // The low word is the event and the high word the error code. A read with an error logs one
    // line, and a write with error 0 adds nothing. Neither call quits the game.
    EXPECT_EQ(Send(WM_SOCKET, 3, MAKELPARAM(FD_READ, 10054)), 0);
    EXPECT_EQ(Send(WM_SOCKET, 3, MAKELPARAM(FD_WRITE, 0)), 0);
    unsetenv("KORVANE_FRAMES");
    std::ifstream in("debug.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "WM_SOCKET error!\n");
    EXPECT_EQ(g_QuitRequested, 0);
    std::remove("debug.txt");
    ASSERT_EQ(chdir(cwd), 0);
    rmdir(tmpl);
}
