/*
 * Every box is echoed to stderr as UTF-8. It is then answered without a screen (while recording
 * for tests, or under a test switch), or refused with 0 when no display is set, or shown through
 * SDL. Recording keeps a bounded list of boxes, which TakeRecordedMessageBoxes hands over and
 * empties.
 */
#include "platform/win/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/test_switches.h"
#include "platform/win/window_sdl.h"
#include <cstdio>
#include <cstdlib>

namespace {
bool g_recording = false;

std::vector<std::string>& Recorded()
{
    static std::vector<std::string> boxes;
    return boxes;
}

// Why a box cannot be shown here, or null when a display may show it.
const char* NoDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x11 && *x11) || (wl && *wl) ? nullptr : "no display";
}
} // namespace

void RecordMessageBoxes(bool on)
{
    g_recording = on;
}

std::vector<std::string> TakeRecordedMessageBoxes()
{
    std::vector<std::string> boxes;
    // Swapping empties the kept list, so each box is handed over only once.
    boxes.swap(Recorded());
    return boxes;
}

int MessageBox(WindowHandle window, const char* text, const char* caption, unsigned type)
{
    // The low nibble picks the buttons: 0x34 gives 4, a yes/no box; any other button style is
    // shown with a single OK.
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    std::string t = Cp1251ToUtf8(text ? text : "");
    std::string c = Cp1251ToUtf8(caption ? caption : "");
    std::fprintf(stderr, "[%s] %s\n", c.c_str(), t.c_str());
    // The last ones are kept: a fuzz run boxes millions of times.
    if (g_recording && Recorded().size() >= 256)
        Recorded().erase(Recorded().begin());
    if (g_recording)
        Recorded().push_back(std::string("[") + (caption ? caption : "") + "] " + (text ? text : ""));
    if (g_recording || TestSwitchesActive())
        return yesNo ? IDNO : IDOK;
    if (const char* why = NoDisplay()) {
        std::fprintf(stderr, "(the box above cannot be shown: %s)\n", why);
        return 0;
    }

    // The high nibble picks the icon: 0x34 gives 0x30, the warning icon; MB_ICONQUESTION and
    // MB_ICONINFORMATION both fall to information.
    unsigned icon = type & 0xF0;
    std::uint32_t flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                        : icon == MB_ICONWARNING   ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
    int result = IDOK;
    if (yesNo) {
        const SDL_MessageBoxButtonData buttons[] = {
            {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"},
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        };
        SDL_MessageBoxData data{flags, GetSdlWindow(window), c.c_str(), t.c_str(), 2, buttons, nullptr};
        int pressed = -1;   // stays -1 when the box is closed without a button
        // A failed call gives 0; any close that is not Yes, including one without a button,
        // answers IDNO.
        result = SDL_ShowMessageBox(&data, &pressed) != 0 ? 0 : pressed == IDYES ? IDYES : IDNO;
    } else if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), GetSdlWindow(window)) != 0) {
        result = 0;
    }
    if (!result)
        std::fprintf(stderr, "(the box above cannot be shown: %s)\n", SDL_GetError());
    return result;
}
