/*
 * Tests loading and saving Game.ini, the start counter, the debug log and message-box logging,
 * plus a few string and vector helpers. Each SettingsTest runs in a new temporary directory made
 * current, so relative files such as Game.ini and debug.txt belong to that test alone. The launch
 * counter is pointed at that directory and its boot_id file, and g_Settings is reset before and
 * after each test. Tests that change g_WorldIndex, g_LocationKind, hooks or display variables put
 * them back themselves.
 */
#include "app/settings.h"
#include "app/vector.h"
#include "app/winmain.h"
#include "platform/win/launch_counter.h"
#include "platform/win/message_box.h"
#include "platform/win/player_file.h"
#include "platform/win/profile.h"
#include "world/world.h"
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// Runs each test in a fresh current directory with a private launch-counter store.
class SettingsTest : public ::testing::Test {
protected:
    // mkdtemp fills in the XXXXXX of tmpl in place, so tmpl then holds the real path. boot_id
    // gives the counter a boot identity, and tests rewrite it to act out a new boot.
    void SetUp() override
    {
        char cwd[PATH_MAX];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        char tmpl[] = "/tmp/korvane-app-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        std::ofstream("boot_id") << "boot-one\n";
        LaunchCounterSetPaths(dir.c_str(), (dir + "/boot_id").c_str());
        g_Settings = GameSettings();
    }
    // The old directory is made current again before the temporary one is removed.
    void TearDown() override
    {
        LaunchCounterSetPaths(nullptr, nullptr);
        g_Settings = GameSettings();
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)std::system(cmd.c_str());
    }
    static std::string Read(const char* name)
    {
        std::ifstream in(name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static bool Exists(const char* name) { return access(name, F_OK) == 0; }
    std::string oldDir, dir;
};
} // namespace

// Values set before loading must be overwritten by the defaults, and loading must not create the
// file.
TEST_F(SettingsTest, MissingFileGivesDefaults)
{
    g_Settings.videoMode = 7;
    g_Settings.debugOut = 1;
    LoadSettings();
    GameSettings d;
    EXPECT_EQ(g_Settings.videoMode, d.videoMode);
    EXPECT_EQ(g_Settings.effectsVolume, 90);
    EXPECT_EQ(g_Settings.musicVolume, 100);
    EXPECT_EQ(g_Settings.sensitivityMouse, 50);
    EXPECT_EQ(g_Settings.useGameMenu, 1);
    EXPECT_EQ(g_Settings.debugOut, 0);
    EXPECT_FALSE(Exists("Game.ini"));
}

// Bad values do not go to their nearest bound: a video mode of -1 and an effects volume of -3 both
// read as 100, and a sensitivity of 1000 reads as 100 rather than the default 50. A space of 7
// gives world 0.
TEST_F(SettingsTest, ValuesOutOfRangeAreClamped)
{
    std::ofstream("Game.ini") << "[Game]\nSpace=7\nLanguage=5\n"
                                 "[Video]\nVideo mode=-1\nDetails=3\n"
                                 "[Audio]\nEffects volume=-3\nVoices volume=101\nMusic volume=150\n"
                                 "[Controls]\nSensitivity mouse=1000\nInvert mouse=abc\n"
                                 "[Misc]\nDebug out=1\nUse game menu=0\n";
    LoadSettings();
    EXPECT_EQ(g_Settings.language, 1);
    EXPECT_EQ(g_Settings.videoMode, 100);
    EXPECT_EQ(g_Settings.details, 2);
    EXPECT_EQ(g_Settings.effectsVolume, 100);
    EXPECT_EQ(g_Settings.voicesVolume, 100);
    EXPECT_EQ(g_Settings.musicVolume, 100);
    EXPECT_EQ(g_Settings.sensitivityMouse, 100);
    EXPECT_EQ(g_Settings.invertMouse, 0);  // not a number reads as 0
    EXPECT_EQ(g_Settings.debugOut, 1);
    EXPECT_EQ(g_Settings.useGameMenu, 0);
    // The start world only has two entries.
    EXPECT_EQ(g_Settings.space, 0);
    EXPECT_EQ(g_WorldIndex, 0);
}

// Section and key names match regardless of case. space=1 also selects the start world, so both
// globals are set back afterwards, because the fixture does not restore them.
TEST_F(SettingsTest, InRangeValuesAndStartWorldAreKept)
{
    std::ofstream("Game.ini") << "[game]\nspace=1\nlanguage=0\n[VIDEO]\nVIDEO MODE=4\ndetails=0\n"
                                 "[Audio]\nMusic volume=0\n";
    LoadSettings();
    EXPECT_EQ(g_Settings.space, 1);
    EXPECT_EQ(g_WorldIndex, 1);
    EXPECT_EQ(g_LocationKind, 1);
    EXPECT_EQ(g_Settings.language, 0);
    EXPECT_EQ(g_Settings.videoMode, 4);
    EXPECT_EQ(g_Settings.details, 0);
    EXPECT_EQ(g_Settings.musicVolume, 0);
    g_WorldIndex = 0;
    g_LocationKind = 0;
}

// Save rewrites only its seven keys, in place. It adds Details to the existing Video section,
// appends the missing Audio and Controls sections, and keeps Windowed and Cut scenes as they were,
// though both changed in memory.
TEST_F(SettingsTest, SaveWritesOnlyTheSevenKeysAndKeepsOtherLines)
{
    std::ofstream("Game.ini") << "[Video]\nWindowed=1\nVideo mode=3\n[Misc]\nCut scenes=0\n";
    LoadSettings();
    g_Settings.videoMode = 5;
    g_Settings.windowed = 0;
    g_Settings.cutScenes = 1;
    g_Settings.invertMouse = 1;
    SaveSettings();
    EXPECT_EQ(Read("Game.ini"), "[Video]\nWindowed=1\nVideo mode=5\nDetails=2\n[Misc]\nCut scenes=0\n"
                                "[Audio]\nEffects volume=90\nVoices volume=90\nMusic volume=100\n"
                                "[Controls]\nSensitivity mouse=50\nInvert mouse=1\n");

    // A Game.ini the game may not read (a link to itself) is not rewritten with seven keys.
    std::filesystem::remove("Game.ini");
    // A link to itself cannot be read, and saving must leave it a link rather than replace it.
    std::filesystem::create_symlink("Game.ini", "Game.ini");
    SaveSettings();
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status("Game.ini")));
    std::filesystem::remove("Game.ini");
}

// A damaged Game.ini is said in the log whatever its "Debug out" became, after start-up has
// emptied the log, and keeps its lines; a start and an exit write it once each, not at all
// when nothing changed.
TEST_F(SettingsTest, DamagedGameIniIsToldAndWrittenOnceAStart)
{
    // Rows: a complete file logs nothing and is never written. A file holding only Debug out is
    // written once, by the first save. Unreadable lines are reported with their count and first
    // line, and stay in the file. A folder named Game.ini reports that it cannot be read and is
    // never written.
    const std::string damaged = "Settings: Game.ini is damaged: ";
    struct Row {
        std::string ini;     // "" with a folder named Game.ini
        int videoMode;
        std::string log;     // the start of debug.txt after start-up emptied it
        int writes;          // by the start and the exit
        const char* kept;    // in Game.ini afterwards
    } rows[] = {
        {"[Video]\nVideo mode=3\nDetails=2\n[Audio]\nEffects volume=90\nVoices volume=90\nMusic volume=100\n"
         "[Controls]\nSensitivity mouse=50\nInvert mouse=0\n", 3, "", 0, "Video mode=3"},
        {"[Misc]\nDebug out=1\n", 100, "", 1, "Debug out=1"},
        {"[Misc]\nDebug out=1\n\x01\x7fPK\x03\x04\n[Video]\nVideo mode=3\n", 3,
         damaged + "1 line from line 3 holds no setting; what it held takes its default\n", 1, "\x01\x7fPK"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 100,
         damaged + "3 lines from line 1 hold no setting; what they held takes its default\n", 1, "PNG"},
        {"", 100, "Settings: Game.ini cannot be read (", 0, ""},
    };
    // A write is two steps on the temporary file: its own and its rename's.
    static int steps;
    // The hook cannot capture, so steps is static. It counts only the before-steps on paths
    // containing Game.ini.tmp.
    g_PlayerFileStep = [](const char* path, int after) {
        steps += !after && std::string(path).find("Game.ini.tmp") != std::string::npos;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.log);
        std::filesystem::remove_all("Game.ini");
        std::filesystem::remove("debug.txt");
        if (r.ini.empty()) std::filesystem::create_directory("Game.ini");
        else std::ofstream("Game.ini", std::ios::binary) << r.ini;
        steps = 0;
        g_Settings = GameSettings();
        // As at start-up, messages are held back and the log is emptied when debugOut is set; then
        // the held message is written, so a damaged file is reported even with debugOut 0.
        CollapseRepeatedMessages(true);   // as start-up does
        LoadSettings();
        if (g_Settings.debugOut) DebugOut(nullptr);
        FlushDeferredDebugOut();
        CollapseRepeatedMessages(false);
        EXPECT_EQ(g_Settings.videoMode, r.videoMode);
        // Only the start of debug.txt, as long as the expected text, is compared.
        EXPECT_EQ(Read("debug.txt").substr(0, r.log.size()), r.log) << Read("debug.txt");
        SaveSettings();   // the start's
        SaveSettings();   // the exit's
        // Two steps per write; the second save must find nothing to change.
        EXPECT_EQ(steps, 2 * r.writes);
        EXPECT_NE(Read("Game.ini").find(r.kept), std::string::npos) << Read("Game.ini");
    }
    g_PlayerFileStep = nullptr;
    std::filesystem::remove_all("Game.ini");
}

// The first start of a boot counts 0, and each language has its own counter. New boot_id content
// starts the count over.
TEST_F(SettingsTest, LaunchCounterCountsStartsSinceBoot)
{
    EXPECT_EQ(CountProgramStarts(), 0u);
    EXPECT_EQ(CountProgramStarts(), 1u);
    EXPECT_EQ(CountProgramStarts(), 2u);
    // Each language title has its own counter.
    g_Settings.language = 1;
    EXPECT_EQ(CountProgramStarts(), 0u);
    g_Settings.language = 0;
    // A new boot starts over.
    std::ofstream("boot_id") << "boot-two\n";
    EXPECT_EQ(CountProgramStarts(), 0u);
    EXPECT_EQ(CountProgramStarts(), 1u);
}

// A counter directory that does not exist gives 0 every time.
TEST_F(SettingsTest, UnusableLaunchCounterCountsAsFirstStart)
{
    LaunchCounterSetPaths((dir + "/gone").c_str(), (dir + "/boot_id").c_str());
    EXPECT_EQ(CountProgramStarts(), 0u);
    EXPECT_EQ(CountProgramStarts(), 0u);
}

// The reset writes the first-start values to the file. Audio becomes 1 in memory, yet the file
// keeps Audio=0, since that key is not written.
TEST_F(SettingsTest, ResetWritesTheFirstStartValues)
{
    std::ofstream("Game.ini") << "[Video]\nVideo mode=3\nDetails=0\n[Audio]\nAudio=0\nMusic volume=10\n";
    LoadSettings();
    ResetSettingsToDefaults();
    EXPECT_EQ(g_Settings.audio, 1);
    char buf[16];
    GetPrivateProfileString("Video", "Video mode", "", buf, sizeof buf, "Game.ini");
    EXPECT_STREQ(buf, "100");
    GetPrivateProfileString("Audio", "Music volume", "", buf, sizeof buf, "Game.ini");
    EXPECT_STREQ(buf, "100");
    // "Audio" is not among the written keys.
    GetPrivateProfileString("Audio", "Audio", "", buf, sizeof buf, "Game.ini");
    EXPECT_STREQ(buf, "0");
}

// The log is written only when debugOut is exactly 1, and no file is created while it is off.
// DebugOut(nullptr) empties the log. DebugOut and DebugOutF both cut text to 2046 characters plus
// a newline.
TEST_F(SettingsTest, DebugLogOnlyWhenEnabled)
{
    DebugOut("nothing");
    LogTextureLoadFailed("a.dds");
    EXPECT_FALSE(Exists("debug.txt"));

    g_Settings.debugOut = 1;
    DebugOut("first");
    LogTextureLoadFailed("Data/x.dds");
    DebugOutF("%s %d", "n", 5);
    EXPECT_EQ(Read("debug.txt"), "first\nLoad texture failed: Data/x.dds\nn 5\n");
    DebugOut(nullptr);
    EXPECT_TRUE(Exists("debug.txt"));
    EXPECT_EQ(Read("debug.txt"), "");

    std::string longText(5000, 'x');
    DebugOut(longText.c_str());
    EXPECT_EQ(Read("debug.txt"), std::string(2046, 'x') + "\n");
    DebugOut(nullptr);
    DebugOutF("%s", longText.c_str());
    EXPECT_EQ(Read("debug.txt"), std::string(2046, 'x') + "\n");

    // Other values than 1 keep the log off.
    g_Settings.debugOut = 2;
    DebugOut("off");
    EXPECT_EQ(Read("debug.txt"), std::string(2046, 'x') + "\n");
}

// A box is logged when "Debug out" is on; a test program keeps it from its start, never shows
// it; one that cannot be shown (no display) is logged whatever "Debug out" says, after start-up
// has emptied the log, and a question nobody saw is answered No.
TEST_F(SettingsTest, ShowMessageLogsTheText)
{
    // A recorded box is logged only with debugOut on. A box that cannot be shown is always logged
    // as not shown, and a Yes/No question is answered IDNO. At start-up that entry waits until the
    // log has been emptied.
    const std::string box = "[Error!] Something failed", unshown = "Message box not shown: " + box;
    struct Row {
        bool recorded;  // else no display at all
        int debugOut;
        bool startUp;   // shown before start-up empties the log
        unsigned type;
        int answer;
        std::string log;
    } rows[] = {
        {true, 1, false, 0, IDOK, "Something failed\n"},
        {false, 0, false, 0, IDOK, unshown + "\n"},
        {false, 1, false, MB_YESNO, IDNO, "Something failed\n" + unshown + " (answered No)\n"},
        {false, 1, true, 0, IDOK, unshown + "\n"},
    };
    const char* const displays[] = {"DISPLAY", "WAYLAND_DISPLAY"};
    std::vector<std::string> saved;
    // Both display variables are saved and unset, so no display is found. Each is restored only if
    // it was set before.
    for (const char* d : displays) saved.push_back(getenv(d) ? getenv(d) : "");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.log);
        std::filesystem::remove("debug.txt");
        TakeRecordedMessageBoxes();
        g_Settings.debugOut = r.debugOut;
        // With recording off, ShowMessage tries a real display.
        if (!r.recorded) RecordMessageBoxes(false);
        for (const char* d : displays) unsetenv(d);
        CollapseRepeatedMessages(r.startUp);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ShowMessage("Something failed", "Error!", r.type), r.answer);
        const std::string err = testing::internal::GetCapturedStderr();
        if (r.startUp) DebugOut(nullptr);   // start-up empties the log, then writes what waited
        FlushDeferredDebugOut();
        RecordMessageBoxes(true);
        for (int i = 0; i < 2; ++i)
            if (!saved[i].empty()) setenv(displays[i], saved[i].c_str(), 1);
        EXPECT_EQ(Read("debug.txt"), r.log);
        // The box text always goes to stderr.
        EXPECT_NE(err.find(box), std::string::npos) << err;
        EXPECT_EQ(TakeRecordedMessageBoxes(), r.recorded ? std::vector<std::string>{box} : std::vector<std::string>{});
    }
    CollapseRepeatedMessages(false);
}

TEST(Strings, StrEqualIsExactAndCaseSensitive)
{
    EXPECT_EQ(StrEqual("Main.obj", "Main.obj"), 1);
    EXPECT_EQ(StrEqual("Main.obj", "main.obj"), 0);
    EXPECT_EQ(StrEqual("Main", "Main.obj"), 0);
    EXPECT_EQ(StrEqual("Main.obj", "Main"), 0);
    EXPECT_EQ(StrEqual("", ""), 1);
    EXPECT_EQ(StrEqual("\xC0", "\xE0"), 0);
    EXPECT_EQ(StrEqual(nullptr, "a"), 0);
}

TEST(Strings, ReplaceDoubleQuotes)
{
    // Every double quote becomes a backquote. The result is the string length (10), not the number
    // of quotes (3); null gives 0.
    char text[] = "say \"hi\" \"";
    EXPECT_EQ(ReplaceDoubleQuotes(text), 10);
    EXPECT_STREQ(text, "say `hi` `");
    EXPECT_EQ(ReplaceDoubleQuotes(nullptr), 0);
}

TEST(Vector, Vec3Normalized)
{
    // (3, 0, -4) has length 5, so the result is (0.6, 0, -0.8). A zero vector stays zero.
    Vec3 n = Vec3Normalized(Vec3(3.0f, 0.0f, -4.0f));
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, -0.8f);
    Vec3 z = Vec3Normalized(Vec3());
    EXPECT_EQ(z, Vec3());
}

TEST(WindowTitles, ByLanguage)
{
    EXPECT_STREQ(g_WindowTitles[1], "Korvane");
    // Entry 0 is given as bytes and compared byte for byte.
    EXPECT_STREQ(g_WindowTitles[0], "\xCA\xEE\xF0\xE2\xE5\xE9\xED");
}
