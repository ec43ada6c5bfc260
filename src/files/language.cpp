/*
 * Loads the Russian/English text tables from Data/Language.pd into g_LanguageTables and answers
 * translation lookups from them. The file is read section by section in a fixed order: quoted
 * short text pairs up to a "//////" line, long texts as triples of lines, two phrase tables and
 * parenthesised name pairs. The SkipLines counts between sections must match the file layout
 * exactly. The lookups return English only when g_Settings.language is nonzero. Until
 * LoadLanguageData has run, the cleared tables hand back the input text or empty strings.
 */
#include "files/language.h"

#include "app/settings.h"
#include "app/winmain.h"
#include "files/file_manager.h"
#include "platform/crt/rand.h"
#include "platform/win/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

LanguageTables g_LanguageTables;

namespace {

const char* const kLanguageFile = "Data/Language.pd";
const char* const kSectionEnd = "//////";

// Copies from src up to (not including) stop or the end of the string, at most
// size - 1 characters. Returns the position of stop, or null when the line ends first.
const char* CopyUntil(const char* src, char stop, char* dst, int size)
{
    int n = 0;
    while (*src && *src != stop) {
        if (n < size - 1)
            dst[n++] = *src;
        ++src;
    }
    dst[n] = 0;
    return *src ? src : nullptr;
}

// What a damaged file lost: pairs without both texts, and whether a section ran into the
// end of the file before its end line.
struct LanguageDamage {
    int pairs = 0;
    int lost = 0;
    const char* cutIn = nullptr;
};

// Reads up to limit lines into rus[count] and eng[count], stopping early at an end-marker line or
// a failed read.
template <int Size>
int ReadPairs(int handle, char open, char close, int limit, char (*rus)[Size], char (*eng)[Size],
              LanguageDamage* damage, const char* section)
{
    char line[LANG_LINE];
    int count = 0;
    while (count < limit) {
        line[0] = 0;
        if (CFileManager::ReadLine(line, LANG_LINE, handle) <= 0) {
            damage->cutIn = damage->cutIn ? damage->cutIn : section;
            break;   // a file cut short ends the section
        }
        if (std::strstr(line, kSectionEnd))
            break;
        ParseLanguagePair(line, open, close, rus[count], eng[count], Size);
        // A pair missing either text still takes its row, but it is counted as lost.
        damage->lost += !rus[count][0] || !eng[count][0];
        ++count;
    }
    damage->pairs += count;
    return count;
}

void SkipLines(int handle, int n)
{
    char line[LANG_LINE];
    for (int i = 0; i < n; ++i)
        CFileManager::ReadLine(line, LANG_LINE, handle);
}

// Example: "L01 Hello" gives "Hello". The copy is cut to LANG_LONG_SIZE - 1 characters and always
// terminated.
void CopyLongText(const char* line, char* dst)
{
    // The first four characters are a label; a shorter line holds no text.
    size_t len = std::strlen(line);
    const char* src = len > LANG_LONG_PREFIX ? line + LANG_LONG_PREFIX : line + len;
    std::strncpy(dst, src, LANG_LONG_SIZE - 1);
    dst[LANG_LONG_SIZE - 1] = 0;
}

// Exact, linear match; the first hit wins. The input pointer comes back when Russian is selected
// or nothing matches.
const char* Lookup(const char* text, const char (*rus)[LANG_SHORT_SIZE],
                   const char (*eng)[LANG_SHORT_SIZE], int count)
{
    if (!g_Settings.language || !text)
        return text;
    for (int i = 0; i < count; ++i)
        if (StrEqual(rus[i], text))
            return eng[i];
    return text;
}

} // namespace

// The line's first character is taken as the opening delimiter without being checked. For "\"Hi\"
// \"Hello\"" the first copy stops at the quote after Hi, strchr finds the next opening quote, and
// eng becomes "Hello".
void ParseLanguagePair(const char* line, char open, char close, char* rus, char* eng, int size)
{
    rus[0] = eng[0] = 0;
    if (!line[0])
        return;
    const char* end = CopyUntil(line + 1, close, rus, size);
    if (!end)
        return;
    const char* start = std::strchr(end + 1, open);
    if (!start)
        return;
    CopyUntil(start + 1, close, eng, size);
}

void ClearLanguageData()
{
    std::memset(&g_LanguageTables, 0, sizeof g_LanguageTables);
}

// Returns 0 only when the file cannot be opened; a damaged file still returns 1 after its warning.
int LoadLanguageData()
{
    ClearLanguageData();
    int handle = CFileManager::Open(kLanguageFile, FILE_KIND_PRIVATE_DATA);
    if (handle == -1) {
        ShowMessage("Can't read language data file!", "Error!", MB_OK);
        return 0;
    }
    LanguageTables& t = g_LanguageTables;
    LanguageDamage damage;

    SkipLines(handle, 3);
    t.shortCount = ReadPairs(handle, '"', '"', LANG_SHORT_COUNT, t.shortRus, t.shortEng, &damage, "short texts");
    const int shortLost = damage.lost;

    SkipLines(handle, 2);
    char line[LANG_LONG_LINE];
    for (int i = 0; i < LANG_LONG_COUNT; ++i) {
        line[0] = 0;
        if (CFileManager::ReadLine(line, LANG_LONG_LINE, handle) <= 0) {
            damage.cutIn = damage.cutIn ? damage.cutIn : "long texts";
            break;
        }
        CopyLongText(line, t.longRus[i]);
        line[0] = 0;
        CFileManager::ReadLine(line, LANG_LONG_LINE, handle);
        CopyLongText(line, t.longEng[i]);
        line[0] = 0;
        CFileManager::ReadLine(line, LANG_LONG_LINE, handle);
        // longCount holds the last index read, not a count: three triples before the marker leave
        // it at 2, and the summary adds 1.
        t.longCount = i;
        // The third line of each triple is either a separator or the section's end marker.
        if (std::strstr(line, kSectionEnd))
            break;
    }

    SkipLines(handle, 2);
    t.phrase1Count = ReadPairs(handle, '"', '"', LANG_PHRASE_FILLED, t.phrase1Rus, t.phrase1Eng, &damage, "phrases");
    SkipLines(handle, 1);
    t.phrase2Count = ReadPairs(handle, '"', '"', LANG_PHRASE_FILLED, t.phrase2Rus, t.phrase2Eng, &damage, "phrases");
    SkipLines(handle, 3);
    t.nameCount = ReadPairs(handle, '(', ')', LANG_NAME_COUNT, t.nameRus, t.nameEng, &damage, "names");

    CFileManager::Close(handle);
    // Written while start-up has not yet emptied debug.txt: held back until it has.
    char summary[256];
    std::snprintf(summary, sizeof(summary), "LoadLanguageData: %d texts, %d long texts, %d + %d phrases, %d names",
                  t.shortCount, t.longCount + 1, t.phrase1Count, t.phrase2Count, t.nameCount);
    DeferDebugOut(summary);
    // A damaged file leaves an English player among Russian texts without a word otherwise.
    if (damage.cutIn || t.shortCount == 0 || shortLost * 2 > t.shortCount) {
        std::snprintf(summary, sizeof(summary),
                      "LoadLanguageData: %s is damaged: %d of %d texts and %d of %d pairs in all lack a text%s%s",
                      kLanguageFile, shortLost, t.shortCount, damage.lost, damage.pairs,
                      damage.cutIn ? ", the file ends in its " : "", damage.cutIn ? damage.cutIn : "");
        DeferDebugOut(summary);
        ShowBox(nullptr, "Can't read language data file!", "Error!", MB_OK);
    }
    return 1;
}

const char* TranslateText(const char* text)
{
    return Lookup(text, g_LanguageTables.shortRus, g_LanguageTables.shortEng, g_LanguageTables.shortCount);
}

const char* TranslateName(const char* text)
{
    return Lookup(text, g_LanguageTables.nameRus, g_LanguageTables.nameEng, g_LanguageTables.nameCount);
}

const char* GetLongText(int n)
{
    const LanguageTables& t = g_LanguageTables;
    // n may equal longCount because that field is the last index; any index out of range gets
    // longRus[0], whatever the language.
    if (n < 0 || n > t.longCount || n >= LANG_LONG_COUNT)
        return t.longRus[0];
    return g_Settings.language ? t.longEng[n] : t.longRus[n];
}

static const char* Phrase(const char (*rus)[LANG_PHRASE_SIZE], const char (*eng)[LANG_PHRASE_SIZE], int a)
{
    // a is the first of LANG_PHRASE_VARIANTS consecutive rows, and a random offset picks one of
    // them; an index out of range gives an empty string.
    int i = a + GameRand() % LANG_PHRASE_VARIANTS;
    if (a < 0 || i < 0 || i >= LANG_PHRASE_COUNT)
        return "";
    return g_Settings.language ? eng[i] : rus[i];
}

const char* GetRandomPhrase1(int a)
{
    return Phrase(g_LanguageTables.phrase1Rus, g_LanguageTables.phrase1Eng, a);
}

const char* GetRandomPhrase2(int a)
{
    return Phrase(g_LanguageTables.phrase2Rus, g_LanguageTables.phrase2Eng, a);
}
