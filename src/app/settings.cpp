/*
 * Keeps the game's settings in one global, read from and written back to Game.ini in the current
 * directory, and counts program starts. LoadSettings parses the file once, clamps the values into
 * range, sets the start world and logs a read failure or damaged lines through DebugOutAlways.
 * SaveSettings rewrites only the seven keys the game changes, and only when the file could be read
 * and its text would change. Every path comes from GetSettingsPath, whose string lives in a
 * file-level buffer.
 */
#include "app/settings.h"
#include "app/winmain.h"
#include "platform/win/directory.h"
#include "platform/win/launch_counter.h"
#include "platform/win/player_file.h"
#include "platform/win/profile.h"
#include "render/draw2d.h"
#include "world/world.h"
#include <cstdio>
#include <cstdlib>
#include <string>

GameSettings g_Settings;

namespace {
// Holds the text GetSettingsPath returns, so its pointer stays valid until the next call rebuilds
// it.
std::string g_iniPath;

int ReadKey(const ProfileText& ini, const char* section, const char* key, int defaultValue)
{
    std::string value;
    // A missing key gives the default; a present but non-numeric value gives atoi's 0, not the
    // default.
    return ini.Find(section, key, &value) ? std::atoi(value.c_str()) : defaultValue;
}

int ClampUpper(int value, int top)
{
    // Both sides out of range go to the top: ClampUpper(-5, 100) and ClampUpper(150, 100) both
    // give 100.
    return value > top || value < 0 ? top : value;
}
} // namespace

const char* GetSettingsPath()
{
    // Called with no buffer it returns the size needed, terminator included; the second call
    // returns the length without it, so need 10 gives n 9 and the string is cut to 9. A second
    // result not below need leaves dir empty.
    unsigned need = GetCurrentDirectory(0, nullptr);
    std::string dir;
    if (need) {
        dir.resize(need);
        unsigned n = GetCurrentDirectory(need, dir.data());
        dir.resize(n < need ? n : 0);
    }
    // Without a current directory the file is still found relative to it.
    g_iniPath = dir.empty() ? std::string("Game.ini") : dir + "\\Game.ini";
    return g_iniPath.c_str();
}

void LoadSettings()
{
    // Read once: every key of one file, and one line when it is damaged.
    ProfileText ini;
    const bool readable = ini.Load(GetSettingsPath());
    // The reason is read only when Load failed; a readable file leaves it empty.
    const std::string refusal = readable ? "" : PlayerFileError();
    GameSettings& s = g_Settings;
    s.space = ReadKey(ini, "Game", "Space", 0);
    // The start world indexes per-world arrays: only 0 and 1 exist.
    if (s.space != 0 && s.space != 1)
        s.space = 0;
    // Both follow the already checked value, so they too are 0 or 1.
    g_WorldIndex = s.space;
    g_LocationKind = s.space;
    s.language = ReadKey(ini, "Game", "Language", 0);
    // Unlike space, a bad language falls to 1 rather than to its default of 0.
    if (s.language != 0 && s.language != 1)
        s.language = 1;
    s.videoMode = ClampUpper(ReadKey(ini, "Video", "Video mode", 100), 100);
    s.details = ClampUpper(ReadKey(ini, "Video", "Details", 2), 2);
    s.windowed = ReadKey(ini, "Video", "Windowed", 0);
    s.audio = ReadKey(ini, "Audio", "Audio", 1);
    s.voice = ReadKey(ini, "Audio", "Voice", 1);
    s.music = ReadKey(ini, "Audio", "Music", 1);
    s.effectsVolume = ClampUpper(ReadKey(ini, "Audio", "Effects volume", 90), 100);
    s.voicesVolume = ClampUpper(ReadKey(ini, "Audio", "Voices volume", 90), 100);
    s.musicVolume = ClampUpper(ReadKey(ini, "Audio", "Music volume", 100), 100);
    s.sensitivityMouse = ClampUpper(ReadKey(ini, "Controls", "Sensitivity mouse", 50), 100);
    s.invertMouse = ReadKey(ini, "Controls", "Invert mouse", 0);
    s.cutScenes = ReadKey(ini, "Misc", "Cut scenes", 1);
    s.startLogo = ReadKey(ini, "Misc", "Start logo", 1);
    s.useFileManager = ReadKey(ini, "Misc", "Use file manager", 1);
    s.bmpToJpg = ReadKey(ini, "Misc", "BMP to JPG", 1);
    s.useGameMenu = ReadKey(ini, "Misc", "Use game menu", 1);
    s.debugOut = ReadKey(ini, "Misc", "Debug out", 0);
    InitCircleTables();

    // Said whatever "Debug out" says: the damage may have taken that key too.
    char line[320];
    int first = 0;
    if (!readable) {
        std::snprintf(line, sizeof line, "Settings: Game.ini cannot be read (%s): every setting takes its default "
                      "and the file is left as it is", refusal.c_str());
        DebugOutAlways(line);
    } else if (const int damaged = ini.DamagedLines(&first)) {
        const bool one = damaged == 1;
        std::snprintf(line, sizeof line, "Settings: Game.ini is damaged: %d line%s from line %d hold%s no setting; "
                      "what %s held takes its default", damaged, one ? "" : "s", first, one ? "s" : "",
                      one ? "it" : "they");
        DebugOutAlways(line);
    }
}

void SaveSettings()
{
    // One write for the seven keys, and none when they are there already.
    ProfileText ini;
    const char* path = GetSettingsPath();
    // A Game.ini that cannot be read is left as it is rather than rewritten from nothing.
    bool ok = ini.Load(path);
    if (ok) {
        // The text before the changes, so that a file already holding these values is not written
        // again.
        const std::string before = ini.Text();
        auto set = [&](const char* section, const char* key, int value) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", value);
            ini.Set(section, key, text);
        };
        set("Video", "Video mode", g_Settings.videoMode);
        set("Video", "Details", g_Settings.details);
        set("Audio", "Effects volume", g_Settings.effectsVolume);
        set("Audio", "Voices volume", g_Settings.voicesVolume);
        set("Audio", "Music volume", g_Settings.musicVolume);
        set("Controls", "Sensitivity mouse", g_Settings.sensitivityMouse);
        set("Controls", "Invert mouse", g_Settings.invertMouse);
        // A file that Load accepted but that does not exist yet is still saved with the keys.
        if (ini.Exists() && ini.Text() == before)
            return;
        ok = ini.Save(path);
    }
    if (!ok)
        DebugOutF("Settings: Game.ini not saved: %s", PlayerFileError());
}

void ResetSettingsToDefaults()
{
    g_Settings.videoMode = 100;
    g_Settings.details = 2;
    g_Settings.audio = 1;
    g_Settings.voice = 1;
    g_Settings.music = 1;
    g_Settings.effectsVolume = 90;
    g_Settings.voicesVolume = 90;
    g_Settings.musicVolume = 100;
    SaveSettings();
}

unsigned CountProgramStarts()
{
    // Language 1 picks the second title and every other value the first; the title keys the
    // counter.
    const char* title = g_WindowTitles[g_Settings.language == 1 ? 1 : 0];
    unsigned started = 0;
    // A read counter is incremented and written back, and a failed write gives 0. When the read
    // fails, 0 is stored and 0 returned.
    if (LaunchCounterRead(title, &started)) {
        ++started;
        return LaunchCounterWrite(title, started) ? started : 0;
    }
    LaunchCounterWrite(title, 0);
    return 0;
}
