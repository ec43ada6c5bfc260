// Game.ini settings, the launch counter, the debug log and the string helpers.
#pragma once

struct GameSettings {
    int space = 0;
    int language = 0;
    int videoMode = 100;
    int details = 2;
    int windowed = 0;
    int audio = 1;
    int voice = 1;
    int music = 1;
    int effectsVolume = 90;
    int voicesVolume = 90;
    int musicVolume = 100;
    int sensitivityMouse = 50;
    int invertMouse = 0;
    int cutScenes = 1;
    int startLogo = 1;
    int useFileManager = 1;
    int bmpToJpg = 1;
    int useGameMenu = 1;
    int debugOut = 0;
};

extern GameSettings g_Settings;

// Reads every key of Game.ini (current directory) into g_Settings, clamping the ranges.
void LoadSettings();
// Writes the seven keys the game changes (video mode, details, the volumes, mouse).
void SaveSettings();
// The first-start-since-boot values of video and audio, then SaveSettings.
void ResetSettingsToDefaults();
// The launch counter after this start: 0 on the first start since boot or when the store fails.
unsigned CountProgramStarts();
// Full path of Game.ini in the current directory.
const char* GetSettingsPath();

// Appends one line to debug.txt when "Debug out" is 1; a null text empties the file.
void DebugOut(const char* text);
// A line written before start-up empties debug.txt: held until FlushDeferredDebugOut.
void DeferDebugOut(const char* text);
void FlushDeferredDebugOut();
// A line the player needs whatever "Debug out" says (what went wrong with no other way to
// tell it); from the start of start-up it waits until the log has been emptied.
void DebugOutAlways(const char* text);
// printf-style convenience over DebugOut (the line is cut to 2046 characters).
void DebugOutF(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void LogTextureLoadFailed(const char* name);
// Logs the text, then shows a message box on the main window; returns the box's result.
int ShowMessage(const char* text, const char* caption, unsigned type);
// Boxes ShowMessage was asked for so far: a consequence told after its cause's box is only logged.
int MessagesShown();
// Shows a message box on the window (null: the main window) without logging it first. A box
// that cannot be shown is logged whatever "Debug out" says (after start-up has emptied the
// log) and answers OK, or No to a yes/no question.
struct PlatformWindow;
int ShowBox(PlatformWindow* window, const char* text, const char* caption, unsigned type);
// While on (from start-up to the first frame), an OK box identical to the last one shown
// is only logged.
void CollapseRepeatedMessages(bool on);

// 1 when both strings are byte for byte the same (case-sensitive), else 0.
int StrEqual(const char* a, const char* b);
// Replaces every '"' by '`' in place; returns the text's length (0 for null).
int ReplaceDoubleQuotes(char* text);
