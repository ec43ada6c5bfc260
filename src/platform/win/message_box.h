// Message boxes. Always echoed to stderr; shown on screen only when a display exists and
// no test switch is set (test runs must never block).
#pragma once
#include "platform/win/window.h"
#include <string>
#include <vector>

constexpr unsigned MB_OK = 0x00;
constexpr unsigned MB_OKCANCEL = 0x01;
constexpr unsigned MB_YESNO = 0x04;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Text and caption are CP1251. Returns the button pressed (IDOK, or IDNO for a yes/no box,
// when a test switch keeps it off the screen), or 0 when the box could not be shown: no
// display, or the display refused it (the reason is on stderr). The caller then has to tell
// the player another way.
int MessageBox(WindowHandle window, const char* text, const char* caption, unsigned type);

// Tests: while on, every box is printed and kept instead of shown, and answers as under a
// test switch. Every test program turns it on before its first test, so no test ever waits
// for a click, whatever display it finds.
void RecordMessageBoxes(bool on);
// The boxes kept since the last call (the last 256), each as "[caption] text" (CP1251).
std::vector<std::string> TakeRecordedMessageBoxes();
