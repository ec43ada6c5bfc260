/*
 * Reads a location's Main.loc line by line and cuts each line into fixed-column pieces: a
 * 32-character label, a value column, and number fields of set widths. NextLine is the one way a
 * line becomes current. PeekLine reads up to three lines ahead into a queue that NextLine drains
 * first, so the line numbers in the log count only consumed lines. Each record reader expects the
 * caller to have made the record's first line current. It reads every further line of the record
 * even after a fault, so the next record starts in step, and it leaves the record's last line
 * current, except ReadOrderHead, which stops on the action line. Faults go through Report, which
 * counts them and logs the first kLocReportedFaults unless quiet is set; CountLocationEntries
 * makes a quiet pass over the same layout the loader walks.
 */
#include "locations/location_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/settings.h"
#include "files/file_manager.h"

// Markers are matched as substrings of the label column, so any label holding two slashes ends the
// static objects section.
const char kLocEndStatic[] = "//";
const char kLocEndOrders[] = "////////////";
const char kLocEndGroups[] = "///////////////////";

namespace {

// Only space and tab count as blanks; NextLine strips CR and LF before any field is parsed.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// These are the characters a decimal number for strtod may contain; NumberField takes any of them
// right after a field as a sign that the number ran past its column.
bool IsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// Copies at most size-1 characters and always terminates the copy. A negative length copies
// nothing, and a size of 0 or less leaves out untouched. Example: size 33 and length 40 copy 32
// characters.
void CopyText(char* out, int size, const char* text, int length)
{
    if (size <= 0)
        return;
    if (length > size - 1)
        length = size - 1;
    if (length < 0)
        length = 0;
    std::memcpy(out, text, (size_t)length);
    out[length] = 0;
}

// A whole number in the text, blanks around it allowed.
bool ParseInt(const char* text, int* out)
{
    while (IsBlank(*text))
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 10 only. A value outside -2147483647..2147483647, or past the range of long, is refused
    // rather than clamped, so "99999999999" fails instead of becoming some other int.
    long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || v < -2147483647L || v > 2147483647L)
        return false;
    while (IsBlank(*end))
        ++end;
    // Anything but blanks after the digits refuses the text, so "12 13" and "12abc" are not whole
    // numbers.
    if (*end)
        return false;
    *out = (int)v;
    return true;
}

// Has the same shape as ParseInt for decimal floats. The result of strtod must be finite and
// within 3.0e38 in size, so the cast to float stays finite; other characters after the number
// refuse the text.
bool ParseFloat(const char* text, float* out)
{
    while (IsBlank(*text))
        ++text;
    if (!*text)
        return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v) || std::fabs(v) > 3.0e38)
        return false;
    while (IsBlank(*end))
        ++end;
    if (*end)
        return false;
    *out = (float)v;
    return true;
}

} // namespace

CLocationFile::~CLocationFile()
{
    // Closing here releases the file manager handle when the object leaves scope, which lets a
    // caller open a file only to test that it exists.
    Close();
}

int CLocationFile::Open(const char* path)
{
    // Closing first makes a reused object drop its old handle and any lines it read ahead from the
    // previous file.
    Close();
    // The name is kept even for a null path, and Report puts it at the front of every message.
    CopyText(name, sizeof(name), path ? path : "", path ? (int)std::strlen(path) : 0);
    lineNumber = 0;
    errors = 0;
    line[0] = 0;
    lineLength = 0;
    if (!path)
        return 0;
    // Returns 1 when the file manager gives a handle and 0 when it gives -1.
    handle = CFileManager::Open(path, FILE_KIND_LOCATIONS);
    return handle != -1;
}

void CLocationFile::Close()
{
    if (handle != -1)
        CFileManager::Close(handle);
    handle = -1;
    // Lines read ahead belong to the closed handle; clearing them keeps PeekLine and NextLine from
    // serving them after a reopen.
    aheadCount = 0;
}

void CLocationFile::Report(const char* what)
{
    // Faults are counted even when quiet, so Errors() stays meaningful for a pass that only
    // counts.
    ++errors;
    // A wiped or foreign file fails on every line: its first faults say what it is, the
    // rest would bury the log.
    if (quiet)
        return;
    // Example with kLocReportedFaults 10: faults 1 to 10 are logged as they are, the 11th is
    // logged with the note that more follow, and from the 12th on only the count grows.
    if (errors <= kLocReportedFaults)
        DebugOutF("%s(%d): %s", name, lineNumber, what);
    else if (errors == kLocReportedFaults + 1)
        DebugOutF("%s(%d): %s; the file's further faults are not listed", name, lineNumber, what);
}

bool CLocationFile::ReadRaw(char* out, bool* cut)
{
    out[0] = 0;
    *cut = false;
    // A read count of 0 or less means the end of the file; out is cleared so the caller never sees
    // the previous contents.
    if (handle == -1 || CFileManager::ReadLine(out, kLocLineBuffer, handle) <= 0) {
        out[0] = 0;
        return false;
    }
    // A line that fills the buffer to 1023 characters is taken as cut.
    if ((int)std::strlen(out) == kLocLineBuffer - 1) {
        // Drop the rest of an over-long line so that the next read starts on the next line.
        char rest[kLocLineBuffer];
        // Each further piece that fills the buffer again means the line goes on; the loop stops on
        // the first shorter piece, which holds the line's end.
        while (CFileManager::ReadLine(rest, kLocLineBuffer, handle) > 0 && (int)std::strlen(rest) == kLocLineBuffer - 1) {
        }
        *cut = true;
    }
    return true;
}

bool CLocationFile::PeekLine(int n, const char** text)
{
    // Reads only the lines not yet queued, and never more than kAhead, so asking for n of 4 or
    // more returns false even when the file goes on.
    while (aheadCount < n && aheadCount < kAhead) {
        if (!ReadRaw(ahead[aheadCount], &aheadCut[aheadCount]))
            return false;
        ++aheadCount;
    }
    if (n > aheadCount)
        return false;
    *text = ahead[n - 1];
    return true;
}

int CLocationFile::NextLine()
{
    line[0] = 0;
    lineLength = 0;
    bool cut = false;
    // Queued lines come first and in order; the shift keeps ahead[0] as the next line to consume.
    if (aheadCount > 0) {
        std::memcpy(line, ahead[0], sizeof(line));
        cut = aheadCut[0];
        for (int i = 1; i < aheadCount; ++i) {
            std::memcpy(ahead[i - 1], ahead[i], sizeof(ahead[0]));
            aheadCut[i - 1] = aheadCut[i];
        }
        --aheadCount;
    } else if (!ReadRaw(line, &cut)) {
        return 0;
    }
    // Only consumed lines move the count, so a peek never changes the line number Report prints.
    ++lineNumber;
    lineLength = (int)std::strlen(line);
    // The cut is reported after the count moves, so the message names this line's number.
    if (cut)
        Report("line too long, cut");
    // Strips every trailing CR and LF, so lineLength is the visible length that all column checks
    // use.
    while (lineLength > 0 && (line[lineLength - 1] == '\r' || line[lineLength - 1] == '\n'))
        line[--lineLength] = 0;
    return 1;
}

int CLocationFile::SkipLines(int n)
{
    // An n of 0 or less reads nothing and succeeds.
    for (int i = 0; i < n; ++i) {
        if (!NextLine()) {
            Report("file ends early");
            return 0;
        }
    }
    return 1;
}

bool CLocationFile::LabelContains(const char* marker) const
{
    // Only the first 32 characters are searched, so a marker further right, in the value column,
    // does not end a section.
    char label[kLocLabelWidth + 1];
    CopyText(label, sizeof(label), line, lineLength);
    return std::strstr(label, marker) != nullptr;
}

bool CLocationFile::Value(char* out, int size)
{
    out[0] = 0;
    // A line longer than 511 characters is refused whole. A line that ends inside the label column
    // gives an empty value and still succeeds. Example: a 40-character line gives the 8 characters
    // from column 33 on.
    if (lineLength > kLocValueLineSize - 1) {
        Report("value line longer than 511 characters");
        return false;
    }
    if (lineLength <= kLocLabelWidth)
        return true;
    CopyText(out, size, line + kLocLabelWidth, lineLength - kLocLabelWidth);
    return true;
}

bool CLocationFile::Rest(char* out, int size)
{
    out[0] = 0;
    // Unlike Value, the limit is on the piece after the label, not on the whole line. A
    // 300-character line has a 268-character rest and is refused here, while Value accepts it.
    if (lineLength <= kLocLabelWidth)
        return true;
    if (lineLength - kLocLabelWidth > kLocRestSize - 1) {
        Report("field longer than 254 characters");
        return false;
    }
    CopyText(out, size, line + kLocLabelWidth, lineLength - kLocLabelWidth);
    return true;
}

bool CLocationFile::IntValue(int* out)
{
    char text[kLocTextSize];
    // A fault of Value is already reported, so only a parse failure adds "not a whole number"; an
    // empty value column fails ParseInt and is reported here.
    if (!Value(text, sizeof(text)))
        return false;
    if (!ParseInt(text, out)) {
        Report("not a whole number");
        return false;
    }
    return true;
}

bool CLocationFile::FloatValue(float* out)
{
    char text[kLocTextSize];
    if (!Value(text, sizeof(text)))
        return false;
    if (!ParseFloat(text, out)) {
        Report("not a number");
        return false;
    }
    return true;
}

bool CLocationFile::NumberField(int start, int width, bool last, float* out, const char* what)
{
    char text[80];
    char message[96];
    // A start at or past the line's end means the field is absent, which is reported apart from a
    // field that holds no number.
    if (start >= lineLength) {
        std::snprintf(message, sizeof(message), "%s missing", what);
        Report(message);
        return false;
    }
    // The field is cut to width or to the line's end, whichever is shorter; ParseFloat trims the
    // blanks inside it.
    CopyText(text, sizeof(text), line + start, lineLength - start < width ? lineLength - start : width);
    // The character after the field is the separator (or the start of the unused rest):
    // a digit there means the number runs past its column.
    int after = start + width;
    // Example with width 7 at column 32: "  12.50" fills columns 32..38, and column 39 must be a
    // blank, ',' or ';'. A '3' there, or an 'a' after a field that is not last, reports the field
    // as wider than 7 characters. After the last field only number characters are refused, so text
    // may follow it.
    if (after < lineLength) {
        char c = line[after];
        if (IsNumberChar(c) || (!last && !IsBlank(c) && c != ',' && c != ';')) {
            std::snprintf(message, sizeof(message), "%s wider than %d characters", what, width);
            Report(message);
            return false;
        }
    }
    if (!ParseFloat(text, out)) {
        std::snprintf(message, sizeof(message), "%s is not a number", what);
        Report(message);
        return false;
    }
    return true;
}

bool CLocationFile::Triple(int width, int lastWidth, Vec3* out)
{
    float v[3];
    int x = kLocLabelWidth;
    // Fields sit width+1 apart. Width 7 puts x at column 32, y at 40 and z at 48. Planet files
    // (width 8, last 63) put them at 32, 41 and 50, and z may run to column 112.
    int y = x + width + 1;
    int z = y + width + 1;
    // The || stops at the first bad field, so one line reports at most one fault, and out keeps
    // its old value on failure.
    if (!NumberField(x, width, false, &v[0], "x") || !NumberField(y, width, false, &v[1], "y") ||
        !NumberField(z, lastWidth, true, &v[2], "z"))
        return false;
    *out = Vec3(v[0], v[1], v[2]);
    return true;
}

bool CLocationFile::Colour(int* r, int* g, int* b)
{
    float v[3];
    int x = kLocLabelWidth;
    // Each component takes 3 columns and a separator: red at 32..34, green at 36..38, blue at
    // 40..42.
    int w = kLocColourWidth;
    if (!NumberField(x, w, false, &v[0], "red") || !NumberField(x + w + 1, w, false, &v[1], "green") ||
        !NumberField(x + 2 * (w + 1), w, true, &v[2], "blue"))
        return false;
    for (float c : v) {
        // Components must be whole numbers in 0..255: "255" passes, while "256", "-1" and "12.5"
        // are refused. No component is written unless all three pass.
        if (c < 0.0f || c > 255.0f || c != std::floor(c)) {
            Report("colour component outside 0..255");
            return false;
        }
    }
    *r = (int)v[0];
    *g = (int)v[1];
    *b = (int)v[2];
    return true;
}

LocRead CLocationFile::ReadLineIn(const char* section)
{
    if (NextLine())
        return LOC_READ_OK;
    char message[96];
    std::snprintf(message, sizeof(message), "file ends inside the %s", section);
    Report(message);
    return LOC_READ_EOF;
}

bool CLocationFile::CheckCount(int* count, const char* things)
{
    char message[96];
    // A negative count refuses the record. A count over kLocMaxCount is still accepted but cut:
    // 5000 becomes 1024, with one log line.
    if (*count < 0) {
        std::snprintf(message, sizeof(message), "negative number of %s", things);
        Report(message);
        return false;
    }
    if (*count > kLocMaxCount) {
        std::snprintf(message, sizeof(message), "more %s than a world holds, cut to %d", things, kLocMaxCount);
        Report(message);
        *count = kLocMaxCount;
    }
    return true;
}

LocRead CLocationFile::ReadStaticObject(LocStaticObject* out)
{
    *out = {};
    // The id line is also the end test, so the end line is recognised before any field of it is
    // parsed.
    if (LabelContains(kLocEndStatic))
        return LOC_READ_END;
    bool ok = true;
    char text[kLocTextSize];
    if (!Rest(text, sizeof(text))) {
        ok = false;
    } else if (!ParseInt(text, &out->id)) {
        Report("object id is not a whole number");
        ok = false;
    }
    if (ReadLineIn("static objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    // The field is read before ok is tested, so each field is parsed and its faults reported even
    // after an earlier field failed.
    ok = Value(out->path, sizeof(out->path)) && ok;
    if (ReadLineIn("static objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Value(out->privateData, sizeof(out->privateData)) && ok;
    if (ReadLineIn("static objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocSpaceNumberWidth, kLocSpaceNumberWidth, &out->position) && ok;
    if (ReadLineIn("static objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocSpaceNumberWidth, kLocSpaceNumberWidth, &out->rotation) && ok;
    // The record's sixth line is read but none of it is used; it stays current, so the section
    // loop's next read lands on the next record.
    if (ReadLineIn("static objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

LocRead CLocationFile::ReadOrderHead(LocOrder* out)
{
    *out = {};
    // -1 means no unit or no target: ReadOrders looks nothing up for it and reports nothing.
    out->unitId = -1;
    out->targetId = -1;
    if (LabelContains(kLocEndOrders))
        return LOC_READ_END;
    bool ok = true;
    char text[kLocTextSize];
    if (!Rest(text, sizeof(text))) {
        ok = false;
    } else if (!ParseInt(text, &out->unitId)) {
        Report("order's unit id is not a whole number");
        out->unitId = -1;
        ok = false;
    }
    if (ReadLineIn("orders") != LOC_READ_OK)
        return LOC_READ_EOF;
    if (!IntValue(&out->targetId)) {
        out->targetId = -1;
        ok = false;
    }
    if (ReadLineIn("orders") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocSpaceNumberWidth, kLocSpaceNumberWidth, &out->point) && ok;
    if (ReadLineIn("orders") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Value(out->action, sizeof(out->action)) && ok;
    // The record ends on the action line. Before the next record the caller must call
    // OrderTextsFollow when it needs to, and then ReadOrderTail.
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

LocRead CLocationFile::ReadOrderTail(LocOrder* out, bool readTexts)
{
    bool ok = true;
    // With texts an order has seven lines and without them five; both forms end by reading the
    // record's last line.
    if (readTexts) {
        if (ReadLineIn("orders") != LOC_READ_OK)
            return LOC_READ_EOF;
        ok = Value(out->text1, sizeof(out->text1)) && ok;
        if (ReadLineIn("orders") != LOC_READ_OK)
            return LOC_READ_EOF;
        ok = Value(out->text2, sizeof(out->text2)) && ok;
    }
    if (ReadLineIn("orders") != LOC_READ_OK)
        return LOC_READ_EOF;
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

bool CLocationFile::OrderTextsFollow()
{
    // The current line is the order's label; the next is either its last line or the first
    // text, so the one after it decides.
    const char* next = nullptr;
    // Both of the next two lines are needed; when the file ends before the second one, no texts
    // are read.
    if (!PeekLine(2, &next))
        return false;
    char label[kLocLabelWidth + 1];
    CopyText(label, sizeof(label), next, (int)std::strlen(next));
    if (std::strstr(label, kLocEndOrders))
        return false;
    int id = 0;
    const char* then = nullptr;
    // Whole numbers in the value column of both following lines look like the next order's unit id
    // and target id, so no texts follow. Any other content, or a file that ends before the third
    // line, makes the texts count as present.
    if ((int)std::strlen(next) > kLocLabelWidth && ParseInt(next + kLocLabelWidth, &id) && PeekLine(3, &then) &&
        (int)std::strlen(then) > kLocLabelWidth && ParseInt(then + kLocLabelWidth, &id))
        return false;
    return true;
}

LocRead CLocationFile::ReadShipGroup(LocShipGroup* out)
{
    *out = {};
    if (LabelContains(kLocEndGroups))
        return LOC_READ_END;
    // Rest, not Value, reads the path, so it is limited to 254 characters after the label.
    bool ok = Rest(out->path, sizeof(out->path));
    // Only the form of the '#' is checked here; the digit itself is used when the ships are
    // created.
    if (ok && GroupModelCount(out->path) < 0) {
        Report("'#' in a ship group path must be followed by a digit 1..9");
        ok = false;
    }
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Value(out->privateData, sizeof(out->privateData)) && ok;
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = IntValue(&out->fromId) && ok;
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = IntValue(&out->toId) && ok;
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Value(out->action, sizeof(out->action)) && ok;
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = IntValue(&out->count) && ok;
    // The count check runs only when every earlier field parsed, so a refused record reports its
    // first faults and not its count.
    ok = ok && CheckCount(&out->count, "ships");
    if (ReadLineIn("ship groups") != LOC_READ_OK)
        return LOC_READ_EOF;
    // A refused group holds count 0, so anything that sums counts gets no ships the group will not
    // create.
    if (!ok)
        out->count = 0;
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

LocRead CLocationFile::ReadAsteroidField(LocAsteroidField* out)
{
    *out = {};
    if (LabelContains(kLocEndGroups))
        return LOC_READ_END;
    bool ok = Triple(kLocSpaceNumberWidth, kLocSpaceNumberWidth, &out->centre);
    if (ReadLineIn("asteroid fields") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = FloatValue(&out->inner) && ok;
    if (ReadLineIn("asteroid fields") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = FloatValue(&out->outer) && ok;
    if (ReadLineIn("asteroid fields") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Value(out->name, sizeof(out->name)) && ok;
    if (ReadLineIn("asteroid fields") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = IntValue(&out->count) && ok;
    ok = ok && CheckCount(&out->count, "asteroids");
    // Example: inner 700 and outer 1500 pass, while inner 1500 with outer 700, or inner -1, is
    // refused. The check runs only when every field parsed, so it compares values that were really
    // read.
    if (ok && (out->inner < 0.0f || out->outer < out->inner)) {
        Report("asteroid field radii must satisfy 0 <= inner <= outer");
        ok = false;
    }
    if (ReadLineIn("asteroid fields") != LOC_READ_OK)
        return LOC_READ_EOF;
    if (!ok)
        out->count = 0;
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

LocRead CLocationFile::ReadPlanetObject(LocPlanetObject* out)
{
    *out = {};
    // There is no end-line test: planet objects are read by the count in the header, and each
    // record has five lines, the last read and ignored.
    bool ok = Value(out->path, sizeof(out->path));
    if (ReadLineIn("objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocPlanetNumberWidth, kLocPlanetLastWidth, &out->position) && ok;
    if (ReadLineIn("objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocPlanetNumberWidth, kLocPlanetLastWidth, &out->rotation) && ok;
    if (ReadLineIn("objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    ok = Triple(kLocPlanetNumberWidth, kLocPlanetLastWidth, &out->scale) && ok;
    if (ReadLineIn("objects") != LOC_READ_OK)
        return LOC_READ_EOF;
    return ok ? LOC_READ_OK : LOC_READ_REFUSED;
}

int GroupModelCount(const char* path)
{
    // Only the first '#' matters. Example: "Data/Ship #3/Main.obj" gives 3, and a '#' followed by
    // '0', a letter or the end of the text gives -1.
    const char* hash = std::strchr(path, '#');
    if (!hash)
        return 0;
    char d = hash[1];
    if (d < '1' || d > '9')
        return -1;
    return d - '0';
}

int PickGroupModel(char* path, int randomValue)
{
    int k = GroupModelCount(path);
    // The results 0 and -1 are passed on with the path untouched.
    if (k <= 0)
        return k;
    char* hash = std::strchr(path, '#');
    // Both characters are overwritten in place, so the path keeps its length, and a negative
    // randomValue counts by its size. Example: k 3 and randomValue 7 give 7 % 3 = 1, digit '2', so
    // "#3" becomes "02".
    hash[0] = '0';
    hash[1] = (char)('0' + 1 + (randomValue < 0 ? -randomValue : randomValue) % k);
    return 1;
}

namespace {

// Adds the counts of a section's records read whole, up to its end line; false when the
// file ends inside the section.
template <class Record>
bool AddSectionCounts(CLocationFile& file, LocRead (CLocationFile::*read)(Record*), int Record::*count, int* total)
{
    for (;;) {
        if (!file.NextLine())
            return false;
        Record record;
        const LocRead r = (file.*read)(&record);
        if (r == LOC_READ_END)
            return true;
        if (r == LOC_READ_EOF)
            return false;
        // Refused records add nothing, and the total stops growing once it reaches 1000000.
        if (r == LOC_READ_OK && *total < 1000000)
            *total += record.*count;
    }
}

} // namespace

int CountLocationEntries(const char* path)
{
    CLocationFile file;
    // The load reads the same lines next and says what is wrong with them.
    file.quiet = true;
    if (!file.Open(path))
        return 0;
    int total = 0;
    int lights = 0;
    // This is the layout the loader walks: three header lines, the light count on the fourth, one
    // line per light, and three section header lines before the first static object.
    if (!file.SkipLines(4))
        return 0;
    // A bad light count counts as 0 here; the load reports it.
    if (!file.IntValue(&lights) || lights < 0)
        lights = 0;
    if (!file.SkipLines(lights) || !file.SkipLines(3))
        return 0;
    // Static objects.
    for (;;) {
        // Each record read ends on the record's last line, so this NextLine gets the next record's
        // first line.
        if (!file.NextLine())
            return total;
        LocStaticObject object;
        LocRead r = file.ReadStaticObject(&object);
        if (r == LOC_READ_END)
            break;
        if (r == LOC_READ_EOF)
            return total;
        if (r == LOC_READ_OK)
            ++total;
    }
    // Orders count nothing: skip to the section's end line.
    if (!file.SkipLines(3))
        return total;
    // The end line is found by its label alone, so orders are passed over without telling
    // five-line records from seven-line ones.
    for (;;) {
        if (!file.NextLine())
            return total;
        if (file.LabelContains(kLocEndOrders))
            break;
    }
    // A file that ends inside the ship groups leaves the asteroid fields uncounted, and the total
    // so far is still returned.
    if (!file.SkipLines(3) || !AddSectionCounts(file, &CLocationFile::ReadShipGroup, &LocShipGroup::count, &total))
        return total;
    if (file.SkipLines(3))
        AddSectionCounts(file, &CLocationFile::ReadAsteroidField, &LocAsteroidField::count, &total);
    return total;
}
