#include "app/settings.h"
#include "app/log_rate.h"
#include "app/winmain.h"
#include "platform/win/message_box.h"
#include "platform/win/timer.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
constexpr int kLineBuffer = 2048;
constexpr const char* kLogName = "debug.txt";
LogRate* s_LineRate = nullptr;

void WriteLine(const char* text)
{
    char line[kLineBuffer];
    std::size_t n = std::strlen(text);
    if (n > kLineBuffer - 2)
        n = kLineBuffer - 2;
    std::memcpy(line, text, n);
    line[n] = '\0';
    FILE* f = std::fopen(kLogName, "a");
    if (!f)
        return;
    std::fputs(line, f);
    std::fputs("\n", f);
    std::fclose(f);
}

void WriteCounted(const char* text, int count)
{
    if (count <= 1) {
        WriteLine(text);
        return;
    }
    char line[kLineBuffer + 48];   // the count fits beside the longest text; WriteLine cuts
    std::snprintf(line, sizeof line, "%s (%d since the last line)", text, count);
    WriteLine(line);
}

void Remember(LogRate& rate, const char* text)
{
    const std::size_t n = std::min(std::strlen(text), sizeof rate.text - 1);
    std::memcpy(rate.text, text, n);
    rate.text[n] = 0;
}
} // namespace

int LogRate::TakePending(uint32_t nowMs, bool force)
{
    if (pending_ <= 0 || (!force && logged_ && nowMs - last_ < 1000))
        return 0;
    logged_ = true;
    last_ = nowMs;
    ++lines;
    const int n = pending_;
    pending_ = 0;
    return n;
}

void FlushLogRate(LogRate& rate, bool force)
{
    const int k = rate.TakePending(timeGetTime(), force);
    if (k && g_Settings.debugOut == 1) {
        char line[kLineBuffer];
        std::snprintf(line, sizeof line, "%.255s (%d more since the last line)", rate.text, k);
        WriteLine(line);
    }
}

int LogRate::Note(uint32_t nowMs)
{
    ++pending_;
    return TakePending(nowMs, false);
}

namespace {
// The formatted line; false while the log is off.
bool FormatLine(char (&line)[kLineBuffer - 1], const char* fmt, va_list args)
{
    if (g_Settings.debugOut != 1 || !fmt)
        return false;
    std::vsnprintf(line, sizeof line, fmt, args);
    return true;
}
} // namespace

void RateLimitedLine(LogRate& rate, const char* fmt, ...)
{
    const int k = rate.Note(timeGetTime());
    char line[kLineBuffer - 1];
    va_list args;
    va_start(args, fmt);
    const bool on = k && FormatLine(line, fmt, args);
    va_end(args);
    if (on) {
        Remember(rate, line);
        WriteCounted(line, k);
    }
}

void SetDebugLineRate(LogRate* rate) { s_LineRate = rate; }

void DebugOut(const char* text)
{
    if (g_Settings.debugOut != 1)
        return;
    if (!text) {
        if (FILE* f = std::fopen(kLogName, "w"))
            std::fclose(f);
        return;
    }
    const int k = s_LineRate ? s_LineRate->Note(timeGetTime()) : 1;
    if (k && s_LineRate)
        Remember(*s_LineRate, text);
    if (k)
        WriteCounted(text, k);
}

void DebugOutF(const char* fmt, ...)
{
    char line[kLineBuffer - 1];
    va_list args;
    va_start(args, fmt);
    const bool on = FormatLine(line, fmt, args);
    va_end(args);
    if (on)
        DebugOut(line);
}

namespace {
// Lines of the files' loading at start-up, held until debug.txt has been emptied. A held line
// marked forced is written whatever "Debug out" says.
constexpr int kDeferredLines = 16;
char g_DeferredLines[kDeferredLines][320];
bool g_DeferredForced[kDeferredLines];
int g_DeferredCount = 0;
// From the start of start-up until the log has been emptied.
bool g_HoldLines = false;

void Defer(const char* text, bool forced)
{
    if (g_DeferredCount >= kDeferredLines)
        return;
    g_DeferredForced[g_DeferredCount] = forced;
    char* out = g_DeferredLines[g_DeferredCount++];
    const std::size_t n = std::min(std::strlen(text), sizeof(g_DeferredLines[0]) - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}
} // namespace

void DeferDebugOut(const char* text)
{
    if (g_Settings.debugOut == 1 && text)
        Defer(text, false);
}

void DebugOutAlways(const char* text)
{
    if (!text)
        return;
    // While start-up has still to empty the log, the line waits for it.
    if (g_HoldLines && g_Settings.debugOut == 1)
        Defer(text, true);
    else
        WriteLine(text);
}

void FlushDeferredDebugOut()
{
    for (int i = 0; i < g_DeferredCount; ++i) {
        if (g_DeferredForced[i])
            WriteLine(g_DeferredLines[i]);
        else
            DebugOut(g_DeferredLines[i]);
    }
    g_DeferredCount = 0;
    g_HoldLines = false;
}

void LogTextureLoadFailed(const char* name)
{
    DebugOutF("Load texture failed: %s", name ? name : "");
}

namespace {
bool g_CollapseMessages = false;
char g_LastMessage[512] = "";
} // namespace

void CollapseRepeatedMessages(bool on)
{
    g_CollapseMessages = on;
    g_LastMessage[0] = 0;
    if (on)
        g_HoldLines = true;
}

int ShowBox(PlatformWindow* window, const char* text, const char* caption, unsigned type)
{
    const bool yesNo = (type & 0x0F) == MB_YESNO;
    const int result = MessageBox(window ? window : g_MainWindow, text, caption, type);
    if (result)
        return result;
    // Nobody saw it: the log keeps it, in one line, whatever "Debug out" says. A question
    // nobody answered changes nothing.
    char line[kLineBuffer - 1];
    std::snprintf(line, sizeof line, "Message box not shown: [%s] %s%s", caption ? caption : "", text ? text : "",
                  yesNo ? " (answered No)" : "");
    for (char* c = line; *c; ++c)
        if (*c == '\n' || *c == '\r')
            *c = ' ';
    DebugOutAlways(line);
    return yesNo ? IDNO : IDOK;
}

namespace {
int g_MessagesShown = 0;
} // namespace

int MessagesShown()
{
    return g_MessagesShown;
}

int ShowMessage(const char* text, const char* caption, unsigned type)
{
    DebugOut(text);
    ++g_MessagesShown;
    // While the game starts, one refused archive fails every font read from it: the same
    // box again in a row tells the player nothing new.
    char key[sizeof(g_LastMessage)];
    std::snprintf(key, sizeof(key), "%s\n%s", caption ? caption : "", text ? text : "");
    if (g_CollapseMessages && (type & 0x0F) == MB_OK && std::strcmp(key, g_LastMessage) == 0)
        return IDOK;
    std::snprintf(g_LastMessage, sizeof(g_LastMessage), "%s", key);
    return ShowBox(g_MainWindow, text, caption, type);
}
