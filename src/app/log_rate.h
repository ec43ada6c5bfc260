// Log lines for things that may come thousands of times a second (another player's
// messages, hits, orders): written at most once a second, with how often they came.
#pragma once
#include <cstdint>

class LogRate {
public:
    // Counts one; the count to report when a line is due, else 0.
    int Note(uint32_t nowMs);
    int lines = 0;   // written so far
    // The last line written, so that what came after it can still be counted.
    char text[256] = {};
    int Pending() const { return pending_; }
    // The count still unwritten when a line is due (or whenever, with force); 0 if none.
    int TakePending(uint32_t nowMs, bool force);
private:
    bool logged_ = false;
    uint32_t last_ = 0;
    int pending_ = 0;
};

// Writes the line when the rate lets it (multimedia timer), with " (N since the last line)"
// when more than one came.
void RateLimitedLine(LogRate& rate, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// While a rate is set, every line of the debug log goes through it: the lines the loaders
// write about something another player sent.
void SetDebugLineRate(LogRate* rate);
// Writes the count of lines that came after the rate's last written one and were held back,
// once their second is over (or at once, with force: a game ending).
void FlushLogRate(LogRate& rate, bool force = false);

// Sets the debug log's rate for a scope.
struct DebugLineRateScope {
    explicit DebugLineRateScope(LogRate& rate) { SetDebugLineRate(&rate); }
    ~DebugLineRateScope() { SetDebugLineRate(nullptr); }
    DebugLineRateScope(const DebugLineRateScope&) = delete;
    DebugLineRateScope& operator=(const DebugLineRateScope&) = delete;
};
