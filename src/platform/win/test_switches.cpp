/*
 * Drives the game from environment switches for automated runs. It counts frames, replays a
 * scripted input file as posted window messages, closes the game after a frame limit, reports
 * progress to a file, and requests screenshots of chosen frames. All of it lives in one State,
 * which Load fills lazily on the first call into the module and TestSwitchesReset wipes.
 * PeekMessage calls TestSwitchesPump and PlatformQueueDrained, the device's Present calls
 * PlatformFrameDone and the screenshot pair, and the timer reads PlatformFrameCount for fixed-step
 * time.
 */
#include "platform/win/test_switches.h"
#include "platform/gfx/image.h"
#include "platform/gfx/state_device.h"
#include "platform/win/codepage.h"
#include "platform/win/timer.h"
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>

namespace {
// Everything the switches keep between calls; a default-constructed State is the state before the
// environment was read.
struct State {
    bool loaded = false;
    unsigned frameLimit = 0;  // 0: none
    // Set after the first WM_CLOSE, so later posts come only at every hundredth frame past the
    // limit.
    bool closePosted = false;
    // The count that replay frames, the hook, screenshots, the limit and the timer step are all
    // measured against.
    unsigned frames = 0;
    // The first drained pass only arms idle counting in PlatformQueueDrained.
    bool drainedOnce = false;
    // Set by each Present and cleared by each drained pass, so an idle pass can tell whether
    // anything was drawn since the previous one.
    bool presentSinceDrain = false;
    unsigned lastFrameMs = 0;
    std::vector<ReplayMessage> events;
    size_t nextEvent = 0;
    // Frame the hook last ran for; starting at ~0u lets frame 0 get its call.
    unsigned hookedFrame = ~0u;
    std::string shotDir;             // empty: no screenshots
    std::vector<unsigned> shotFrames; // ascending
    size_t nextShot = 0;
    // Frames whose picture the current Present must write, filled by TestScreenshotDue and emptied
    // by TestWriteScreenshot.
    std::vector<unsigned> shotsDue;
    int progressFd = -1;              // KORVANE_PROGRESS, -1: none
};
State g_state;
TestFrameHook g_hook = nullptr;

// Every entry point calls this, so whichever runs first reads the switches; later calls return at
// once until a reset.
void Load()
{
    if (g_state.loaded)
        return;
    g_state.loaded = true;
    if (const char* progress = std::getenv("KORVANE_PROGRESS"))
        if (*progress)
            g_state.progressFd = open(progress, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (const char* f = std::getenv("KORVANE_FRAMES"))
        g_state.frameLimit = unsigned(std::strtoul(f, nullptr, 10));
    const char* shots = std::getenv("KORVANE_SCREENSHOT");
    if (shots && *shots) {
        g_state.shotDir = shots;
        g_state.shotFrames = GfxParseFrameList(std::getenv("KORVANE_SHOT_FRAMES"));
        // The cursor walk in TestScreenshotDue needs the list ascending; duplicates stay and are
        // merged there.
        std::sort(g_state.shotFrames.begin(), g_state.shotFrames.end());
    }
    // Read last, so an unreadable input file loses only the replay, not the switches read above.
    if (const char* path = std::getenv("KORVANE_INPUT")) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "KORVANE_INPUT: cannot read %s\n", path);
            return;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string errors;
        g_state.events = ParseInputScript(ss.str(), &errors);
        if (!errors.empty())
            std::fprintf(stderr, "%s", errors.c_str());
    }
}

void CountFrame()
{
    ++g_state.frames;
    g_state.lastFrameMs = RealTimeMs();
    if (g_state.progressFd >= 0) {
        // The runner tells a slow game from a hung one by this count.
        char count[16];
        const int n = std::snprintf(count, sizeof(count), "%u\n", g_state.frames);
        // pwrite at offset 0 replaces the old count in place, and the count only grows, so the new
        // text always covers the old one. After a failed or short write the file is dropped for
        // the rest of the run.
        if (pwrite(g_state.progressFd, count, size_t(n), 0) != n) {
            close(g_state.progressFd);
            g_state.progressFd = -1;
        }
    }
    // With KORVANE_FRAMES=500, WM_CLOSE is posted at frames 500, 600, 700 and so on.
    if (g_state.frameLimit && g_state.frames >= g_state.frameLimit) {
        // Once, then again every 100 frames in case a modal loop swallowed it.
        if (!g_state.closePosted || (g_state.frames - g_state.frameLimit) % 100 == 0) {
            PostMessage(GetMainWindow(), WM_CLOSE, 0, 0);
            g_state.closePosted = true;
        }
    }
}

// The whole string must be one strtol number in base 0, so 0x41 is 65 and 010 is 8; an empty
// string or trailing characters fail.
bool ParseInt(const std::string& s, long* v)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    *v = std::strtol(s.c_str(), &end, 0);
    return end && *end == '\0';
}
} // namespace

// Tries a single letter or digit, then the name table (case-insensitive), then F1 to F12, then a
// plain number. So 7 gives the code of '7', not key 7, and 0x41 gives 65.
unsigned VirtualKeyFromName(const std::string& name)
{
    static const struct {
        const char* name;
        unsigned vk;
    } kNames[] = {
        {"ENTER", VK_RETURN}, {"RETURN", VK_RETURN}, {"ESC", VK_ESCAPE}, {"ESCAPE", VK_ESCAPE},
        {"BACK", VK_BACK}, {"BACKSPACE", VK_BACK}, {"TAB", VK_TAB}, {"SPACE", VK_SPACE},
        {"SHIFT", VK_SHIFT}, {"CTRL", VK_CONTROL}, {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU},
        {"PAUSE", VK_PAUSE}, {"PAGEUP", VK_PRIOR}, {"PRIOR", VK_PRIOR}, {"PAGEDOWN", VK_NEXT},
        {"NEXT", VK_NEXT}, {"END", VK_END}, {"HOME", VK_HOME}, {"LEFT", VK_LEFT}, {"UP", VK_UP},
        {"RIGHT", VK_RIGHT}, {"DOWN", VK_DOWN}, {"INSERT", VK_INSERT}, {"DELETE", VK_DELETE},
        {"ADD", VK_ADD}, {"SUBTRACT", VK_SUBTRACT},
    };
    if (name.size() == 1) {
        char c = char(std::toupper(static_cast<unsigned char>(name[0])));
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return unsigned(c);
    }
    for (const auto& n : kNames)
        if (strcasecmp(n.name, name.c_str()) == 0)
            return n.vk;
    // F13 fails the range here and then fails as a number, giving 0.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        long f = 0;
        if (ParseInt(name.substr(1), &f) && f >= 1 && f <= 12)
            return VK_F1 + unsigned(f - 1);
    }
    long v = 0;
    if (ParseInt(name, &v) && v > 0 && v < 256)
        return unsigned(v);
    return 0;
}

// Each bad line adds one error with its line number and is dropped; the good lines still make
// messages.
std::vector<ReplayMessage> ParseInputScript(const std::string& text, std::string* errors)
{
    std::vector<ReplayMessage> out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const char* why) {
        if (errors)
            *errors += "KORVANE_INPUT: line " + std::to_string(lineNo) + ": " + why + "\n";
    };
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A '#' anywhere cuts the rest of the line, inside text events too.
        size_t hash = line.find('#');
        std::string body = hash == std::string::npos ? line : line.substr(0, hash);
        std::istringstream ls(body);
        std::string frameText, ev;
        // Blank and comment-only lines have no first word and are skipped without an error.
        if (!(ls >> frameText))
            continue;
        long frame = 0;
        if (!ParseInt(frameText, &frame) || frame < 0 || !(ls >> ev)) {
            fail("expected '<frame> <event> ...'");
            continue;
        }
        std::vector<std::string> args;
        std::string a;
        while (ls >> a)
            args.push_back(a);
        ReplayMessage m;
        m.frame = unsigned(frame);
        auto push = [&](unsigned msg, WPARAM w, LPARAM l) {
            m.message = msg;
            m.wParam = w;
            m.lParam = l;
            out.push_back(m);
        };
        if (ev == "key_down" || ev == "key_up" || ev == "key") {
            // Any argument count other than one fails as an unknown key.
            unsigned vk = args.size() == 1 ? VirtualKeyFromName(args[0]) : 0;
            if (!vk) {
                fail("unknown key");
                continue;
            }
            if (ev != "key_up")
                push(WM_KEYDOWN, vk, 1);
            // key_up carries repeat count 1 with bits 30 and 31 set, as for a released key; key
            // queues down then up at the same frame.
            if (ev != "key_down")
                push(WM_KEYUP, vk, LPARAM(std::uint32_t(1u | (3u << 30))));
        } else if (ev == "char") {
            long code = 0;
            if (args.size() != 1) {
                fail("char needs one argument");
                continue;
            }
            // A one-character argument is its own byte, so 5 means '5'; longer ones must be a
            // number from 0 to 255, so 32 is a space.
            if (args[0].size() == 1)
                code = static_cast<unsigned char>(args[0][0]);
            else if (!ParseInt(args[0], &code) || code < 0 || code > 255) {
                fail("bad character");
                continue;
            }
            push(WM_CHAR, WPARAM(code), 1);
        } else if (ev == "text") {
            // Takes the raw text after the event word so inner spacing survives; the frame before
            // it is a number and cannot contain the word.
            size_t at = body.find("text");
            std::string t = body.substr(at + 4);
            while (!t.empty() && t.front() == ' ')
                t.erase(0, 1);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
                t.pop_back();
            // One WM_CHAR per CP1251 byte; an empty text posts nothing.
            for (char c : Utf8ToCp1251(t.c_str()))
                push(WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 1);
        } else if (ev == "mouse_move" || ev == "lbutton_down" || ev == "lbutton_up" || ev == "rbutton_down" ||
                   ev == "rbutton_up") {
            long x = 0, y = 0;
            if (args.size() != 2 || !ParseInt(args[0], &x) || !ParseInt(args[1], &y)) {
                fail("needs x y");
                continue;
            }
            unsigned msg = ev == "mouse_move" ? WM_MOUSEMOVE
                         : ev == "lbutton_down" ? WM_LBUTTONDOWN
                         : ev == "lbutton_up" ? WM_LBUTTONUP
                         : ev == "rbutton_down" ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            // x goes in the low word and y in the high word; wParam 0 means no buttons or keys
            // held.
            push(msg, 0, MAKELPARAM(unsigned(x), unsigned(y)));
        } else if (ev == "wheel") {
            long d = 0;
            if (args.size() != 1 || !ParseInt(args[0], &d)) {
                fail("wheel needs a delta");
                continue;
            }
            push(WM_MOUSEWHEEL, MAKEWPARAM(0, unsigned(d)), 0);
        } else if (ev == "focus_lost") {
            push(WM_ACTIVATE, WA_INACTIVE, 0);
            push(WM_KILLFOCUS, 0, 0);
        } else if (ev == "focus_gained") {
            push(WM_ACTIVATE, WA_ACTIVE, 0);
            push(WM_SETFOCUS, 0, 0);
        } else if (ev == "close") {
            push(WM_CLOSE, 0, 0);
        } else if (ev == "socket") {
            long s = 0, e = 0, err = 0;
            if (args.size() != 3 || !ParseInt(args[0], &s) || !ParseInt(args[1], &e) || !ParseInt(args[2], &err)) {
                fail("socket needs socket event error");
                continue;
            }
            // Same layout as PostSocketNotice: socket in wParam, event and error in the low and
            // high words of lParam.
            push(WM_SOCKET, WPARAM(s), MAKELPARAM(unsigned(e), unsigned(err)));
        } else {
            fail("unknown event");
        }
    }
    // Stable order by frame, keeping the file order inside a frame.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReplayMessage& a, const ReplayMessage& b) { return a.frame < b.frame; });
    return out;
}

// Reads the environment directly, so the answer is the same before Load and after a reset; empty
// values count as unset.
bool TestSwitchesActive()
{
    const char* f = std::getenv("KORVANE_FRAMES");
    const char* i = std::getenv("KORVANE_INPUT");
    return (f && *f) || (i && *i);
}

void TestSwitchesPump()
{
    Load();
    // Several events due at once keep their file order; frame-0 events go out at the first pump.
    while (g_state.nextEvent < g_state.events.size() && g_state.events[g_state.nextEvent].frame <= g_state.frames) {
        const ReplayMessage& m = g_state.events[g_state.nextEvent++];
        PostMessage(GetMainWindow(), m.message, m.wParam, m.lParam);
    }
    // However many pump passes a frame takes, the hook runs once per frame value.
    if (g_hook && g_state.hookedFrame != g_state.frames) {
        g_state.hookedFrame = g_state.frames;
        g_hook(g_state.frames);
    }
}

void SetTestFrameHook(TestFrameHook hook)
{
    g_hook = hook;
}

void PlatformFrameDone()
{
    Load();
    g_state.presentSinceDrain = true;
    CountFrame();
}

void PlatformQueueDrained()
{
    Load();
    // A loop that presents nothing still advances, at a frame per 20 ms of real time,
    // so that a presenting game's frame numbers are its pictures whatever its speed.
    if (g_state.drainedOnce && !g_state.presentSinceDrain && RealTimeMs() - g_state.lastFrameMs >= 20)
        CountFrame();
    g_state.drainedOnce = true;
    g_state.presentSinceDrain = false;
}

unsigned PlatformFrameCount()
{
    return g_state.frames;
}

// With frames at 2 and an idle frame counted to 3, a Present completes frame 4; for the list 3,4
// the due set is {3,4}, one picture under both numbers.
bool TestScreenshotDue()
{
    Load();
    // The frame this Present completes.
    const unsigned frame = g_state.frames + 1;
    std::vector<unsigned>& due = g_state.shotsDue;
    due.clear();
    while (g_state.nextShot < g_state.shotFrames.size() && g_state.shotFrames[g_state.nextShot] <= frame) {
        const unsigned f = g_state.shotFrames[g_state.nextShot++];
        if (due.empty() || due.back() != f)
            due.push_back(f);
    }
    return !g_state.shotDir.empty() && !due.empty();
}

void TestWriteScreenshot(unsigned width, unsigned height, const uint32_t* pixels)
{
    // The mkdir result is not checked, so an existing directory is simply reused.
    mkdir(g_state.shotDir.c_str(), 0755);
    // Each failed write is reported, and the remaining frames are still written.
    for (unsigned f : g_state.shotsDue) {
        const std::string path = g_state.shotDir + "/frame_" + std::to_string(f) + ".png";
        std::string err;
        if (!GfxWritePng(path.c_str(), width, height, pixels, &err))
            std::fprintf(stderr, "gfx: screenshot %s failed: %s\n", path.c_str(), err.c_str());
    }
    g_state.shotsDue.clear();
}

const char* TestLocationName()
{
    const char* name = std::getenv("KORVANE_LOCATION");
    return name && *name ? name : nullptr;
}

void TestSwitchesReset()
{
    // Closed first because the fresh State forgets the descriptor; the hook is kept, and the timer
    // re-reads KORVANE_FRAME_MS at its next use.
    if (g_state.progressFd >= 0)
        close(g_state.progressFd);
    g_state = State();
    TimerSwitchReset();
}
