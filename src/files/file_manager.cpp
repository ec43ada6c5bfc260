/*
 * Opens data files by relative path and hands out integer handles for them, either as loose files
 * through C streams or out of six indexed .hdr/.pak archives. Handles 0..127 are slots in
 * g_FileSlots. Handles 1000..3999 are kind + entry index into archive tables whose unscrambled
 * data sit in memory. Handles 4000..6999 are kind + slot, for a stream placed at an entry inside a
 * .pak with a byte budget that stops reads at the entry's end. Init must run before anything else:
 * it resets the slots and, when useFileManager is on, loads each archive, while Release frees the
 * archives and closes any slot still open. A slot's state is spread over parallel arrays that
 * TakeSlot and FreeSlotState always set and clear together.
 */
#include "files/file_manager.h"

#include "app/settings.h"
#include "app/winmain.h"
#include "platform/win/message_box.h"
#include "platform/crt/text_file.h"
#include "platform/win/player_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

// A null stream marks a free slot, and FreeSlot hands out the lowest one.
FILE* g_FileSlots[FILE_SLOT_COUNT];
char g_FileSlotNames[FILE_SLOT_COUNT][FILE_SLOT_NAME_SIZE];
uint32_t g_ArchiveEntryCounts[FILE_ARCHIVE_COUNT];
FileArchiveEntry* g_ArchiveEntries[FILE_ARCHIVE_COUNT];

namespace {

// Indexed by kind / 1000 - 1, as ArchiveIndex computes it; each name makes both the
// Data/<name>.hdr and the Data/<name>.pak path.
const char* const kArchiveNames[FILE_ARCHIVE_COUNT] = {
    "Objects", "PrivateData", "Locations", "World", "Textures", "SD"};

// Per-slot state besides the stream: text mode (drops the '\r' of CR LF like the
// Windows C runtime) and, for .pak streams, how many bytes of the entry are left.
bool g_SlotTextMode[FILE_SLOT_COUNT];
// Set only for slots opened on a .pak entry; StreamSlot checks that the handle's range matches
// this flag.
bool g_SlotPak[FILE_SLOT_COUNT];
// Bytes of the entry still unread; Read clips every request to this and lowers it by what was
// read.
uint32_t g_SlotPakLeft[FILE_SLOT_COUNT];
// The .pak each read-from-disk archive was indexed from, open for the whole run.
FILE* g_PakFiles[FILE_ARCHIVE_COUNT];
// Archives there but refused by the last Init.
bool g_Refused[FILE_ARCHIVE_COUNT];

// NormalisePath refuses any name of 1024 or more characters, so a kPathMax buffer always holds the
// result with its terminator. MaxIndexSize(1000) is 1000 * 264 + 4 = 264004 bytes.
constexpr int kPathMax = 1024;
// The most an index can hold: every entry with a full name, its size and offset, and the count.
constexpr long MaxIndexSize(uint32_t entries) { return long(entries) * (FILE_ARCHIVE_NAME_SIZE + 8) + 4; }


// Copies a caller's path with backslashes turned into '/'. False when too long.
bool NormalisePath(const char* name, char* out)
{
    size_t n = std::strlen(name);
    if (n >= kPathMax)
        return false;
    // Runs up to and including n, so the zero terminator is copied too.
    for (size_t i = 0; i <= n; ++i)
        out[i] = name[i] == '\\' ? '/' : name[i];
    return true;
}

int FreeSlot()
{
    for (int s = 0; s < FILE_SLOT_COUNT; ++s)
        if (!g_FileSlots[s])
            return s;
    return -1;
}

void TakeSlot(int s, FILE* f, const char* name, bool text)
{
    g_FileSlots[s] = f;
    // Names are cut to 254 characters so the terminator still fits in the 255-byte field.
    size_t n = std::strlen(name);
    if (n > FILE_SLOT_NAME_SIZE - 1)
        n = FILE_SLOT_NAME_SIZE - 1;
    std::memcpy(g_FileSlotNames[s], name, n);
    g_FileSlotNames[s][n] = 0;
    g_SlotTextMode[s] = text;
    // Every new slot starts as a plain stream; Open sets the .pak state only after this call.
    g_SlotPak[s] = false;
    g_SlotPakLeft[s] = 0;
}

// Closes the stream if there is one and resets every parallel field, so the slot reads as free
// again.
void FreeSlotState(int s)
{
    if (g_FileSlots[s])
        std::fclose(g_FileSlots[s]);
    g_FileSlots[s] = nullptr;
    g_FileSlotNames[s][0] = 0;
    g_SlotTextMode[s] = false;
    g_SlotPak[s] = false;
    g_SlotPakLeft[s] = 0;
}

// Returns the stream's length and seeks back to where it was, or to the start if ftell failed;
// returns 0 when the end cannot be reached.
long StreamSize(FILE* f)
{
    long here = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long size = std::ftell(f);
    std::fseek(f, here < 0 ? 0 : here, SEEK_SET);
    return size < 0 ? 0 : size;
}

// 5000 gives 4; 1500 (not a whole thousand) and FILE_KIND_PLAIN (1) give -1.
int ArchiveIndex(int kind)
{
    if (kind < FILE_KIND_OBJECTS || kind > FILE_KIND_SOUNDS || kind % 1000)
        return -1;
    return kind / 1000 - 1;
}

// Valid slot holding an open stream, from a slot or .pak handle; -1 otherwise.
int StreamSlot(int handle)
{
    // Handle 5003 maps to slot 3; 4200 is refused because 200 is not below the slot count.
    int s = -1;
    if (handle >= 0 && handle < FILE_SLOT_COUNT)
        s = handle;
    else if (handle >= FILE_KIND_WORLD && handle < FILE_KIND_SOUNDS + 1000 && handle % 1000 < FILE_SLOT_COUNT)
        s = handle % 1000;
    if (s < 0 || !g_FileSlots[s])
        return -1;
    // A .pak handle must name a .pak stream and a plain handle a plain one.
    if ((handle >= FILE_SLOT_COUNT) != g_SlotPak[s])
        return -1;
    return s;
}

// The in-memory entry of a 1000..3999 handle, or null.
FileArchiveEntry* MemoryEntry(int handle)
{
    // Handle 2005 maps to archive 1, entry 5; .pak kinds and slot handles give null.
    if (handle < FILE_KIND_OBJECTS || handle >= FILE_KIND_WORLD)
        return nullptr;
    int a = handle / 1000 - 1;
    uint32_t i = handle % 1000;
    if (!g_ArchiveEntries[a] || i >= g_ArchiveEntryCounts[a])
        return nullptr;
    return &g_ArchiveEntries[a][i];
}

// fgets over a stream; in text mode a CR directly before LF is dropped.
bool ReadStreamLine(FILE* f, bool text, char* buffer, int maxLength)
{
    // Stores at most maxLength - 1 characters and stops after a '\n'. Returns true when any
    // character was read, so an empty line still counts. A '\r' not followed by '\n' is kept, and
    // the character after it is pushed back.
    int n = 0;
    bool any = false;
    while (n < maxLength - 1) {
        int c = std::fgetc(f);
        if (c == EOF)
            break;
        any = true;
        if (text && c == '\r') {
            int next = std::fgetc(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        buffer[n++] = (char)c;
        if (c == '\n')
            break;
    }
    buffer[n] = 0;
    return any;
}

// Collapses CR LF the same way but ignores line ends; returns the bytes stored, which can be fewer
// than the bytes taken from the stream.
size_t ReadTextStream(FILE* f, uint8_t* out, size_t bytes)
{
    size_t n = 0;
    while (n < bytes) {
        int c = std::fgetc(f);
        if (c == EOF)
            break;
        if (c == '\r') {
            int next = std::fgetc(f);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, f);
        }
        out[n++] = (uint8_t)c;
    }
    return n;
}

// Closes the kept .pak and frees every entry's data and the table; an archive that is already
// empty passes through unchanged.
void FreeArchive(int a)
{
    if (g_PakFiles[a])
        std::fclose(g_PakFiles[a]);
    g_PakFiles[a] = nullptr;
    FileArchiveEntry* table = g_ArchiveEntries[a];
    if (table) {
        for (uint32_t i = 0; i < g_ArchiveEntryCounts[a]; ++i)
            delete[] table[i].data;
        delete[] table;
    }
    g_ArchiveEntries[a] = nullptr;
    g_ArchiveEntryCounts[a] = 0;
}

// Reads a little-endian 32-bit value, whatever the host byte order.
uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

} // namespace

bool CFileManager::Refused(int kind)
{
    const int a = ArchiveIndex(kind);
    return a >= 0 && g_Refused[a];
}

bool CFileManager::Loaded(int kind)
{
    const int a = ArchiveIndex(kind);
    return a >= 0 && g_ArchiveEntries[a];
}

const char* CFileManager::ArchiveName(int kind)
{
    int a = ArchiveIndex(kind);
    return a < 0 ? nullptr : kArchiveNames[a];
}

// Frees what the archive held first, so a second call reloads it. The index is a run of entries
// (scrambled name, zero byte, size, offset, each number 4 bytes) followed by a 4-byte entry count.
int CFileManager::LoadArchive(int kind)
{
    int a = ArchiveIndex(kind);
    if (a < 0)
        return 0;
    FreeArchive(a);
    g_Refused[a] = false;
    // Only Objects, PrivateData and Locations copy entry data into memory.
    const bool withData = kind <= FILE_KIND_LOCATIONS;

    char hdrName[64], pakName[64];
    std::snprintf(hdrName, sizeof hdrName, "Data/%s.hdr", kArchiveNames[a]);
    std::snprintf(pakName, sizeof pakName, "Data/%s.pak", kArchiveNames[a]);
    FILE* hdr = FileOpen(hdrName, "rb");
    if (!hdr)
        return 0;
    // The .pak is needed even for the index-only archives: every entry is checked
    // against its size before the index is trusted.
    FILE* pak = FileOpen(pakName, "rb");
    if (!pak) {
        std::fclose(hdr);
        return 0;
    }
    long hdrSize = StreamSize(hdr);
    long pakSize = StreamSize(pak);
    uint8_t* buf = nullptr;
    FileArchiveEntry* table = nullptr;
    const char* fault = nullptr;
    uint32_t count = 0;

    // The size is checked against the most the entries could need before anything is allocated for
    // it.
    if (hdrSize < 4) {
        fault = "index shorter than its entry count";
    } else if (hdrSize > MaxIndexSize(withData ? FILE_ARCHIVE_MAX_ENTRIES : FILE_PAK_ARCHIVE_MAX_ENTRIES)) {
        fault = "index larger than its entries can be";
    } else {
        buf = new uint8_t[hdrSize];
        if (std::fread(buf, 1, hdrSize, hdr) != (size_t)hdrSize)
            fault = "index cannot be read";
    }
    if (!fault) {
        // The entry count sits in the index's last four bytes.
        count = ReadU32(buf + hdrSize - 4);
        // In-memory handles are kind + entry, so those archives stop at 1000 entries; a .pak
        // handle is kind + slot and addresses any entry.
        if (withData && count > FILE_ARCHIVE_MAX_ENTRIES)
            fault = "more entries than the kind's handle range";
        else if (count > FILE_PAK_ARCHIVE_MAX_ENTRIES)
            fault = "more entries than an index can hold";
        else if (count > uint32_t((hdrSize - 4) / 9))
            fault = "entry count runs past the index";
    }
    if (!fault) {
        // The table is value-initialised, so data pointers start null. A zero-count archive still
        // gets a non-null table, so Loaded reports it as loaded.
        table = new FileArchiveEntry[count ? count : 1]();
        const size_t end = (size_t)hdrSize - 4;
        size_t p = 0;
        for (uint32_t i = 0; i < count && !fault; ++i) {
            FileArchiveEntry& e = table[i];
            size_t len = 0;
            // The name scan stops at the index end, at a zero byte or at the field size, whichever
            // comes first.
            while (p + len < end && buf[p + len] != 0 && len < FILE_ARCHIVE_NAME_SIZE)
                ++len;
            if (len >= FILE_ARCHIVE_NAME_SIZE) {
                fault = "entry name longer than its field";
                break;
            }
            // The name must end in a zero byte that is followed by at least 8 bytes for size and
            // offset.
            if (p + len >= end || end - (p + len + 1) < 8) {
                fault = "entry count runs past the index";
                break;
            }
            for (size_t k = 0; k < len; ++k)
                e.name[k] = (char)(uint8_t)(buf[p + k] - FILE_ARCHIVE_SCRAMBLE);
            e.name[len] = 0;
            p += len + 1;
            e.size = ReadU32(buf + p);
            e.offset = ReadU32(buf + p + 4);
            p += 8;
            // Summed in 64 bits so that a large offset plus size cannot wrap past the check.
            if ((uint64_t)e.offset + e.size > (uint64_t)pakSize) {
                fault = "entry data past the end of the .pak";
                break;
            }
            e.readPos = 0;
            if (withData) {
                // One extra byte holds the terminator, so an entry's data can be used as a C
                // string.
                e.data = new char[(size_t)e.size + 1];
                if (std::fseek(pak, (long)e.offset, SEEK_SET) != 0
                    || std::fread(e.data, 1, e.size, pak) != e.size) {
                    fault = "entry data cannot be read";
                    break;
                }
                for (uint32_t k = 0; k < e.size; ++k)
                    e.data[k] = (char)(uint8_t)((uint8_t)e.data[k] - FILE_ARCHIVE_SCRAMBLE);
                e.data[e.size] = 0;
            }
        }
        // The entries must use the index exactly up to the count field.
        if (!fault && p != end)
            fault = "index holds bytes behind its last entry";
    }

    delete[] buf;
    std::fclose(hdr);
    // The .pak read later stays the one this index describes, whatever a rebuild of the data
    // puts under its name while the game runs.
    if (!fault && !withData)
        g_PakFiles[a] = pak;
    else
        std::fclose(pak);
    // Entries the loop never reached still have null data, so the cleanup loop can free all count
    // entries.
    if (fault) {
        if (table) {
            for (uint32_t i = 0; i < count; ++i)
                delete[] table[i].data;
            delete[] table;
        }
        // Found while the archives load at start-up: kept until debug.txt has been emptied.
        char line[320];
        std::snprintf(line, sizeof line, "CFileManager: archive %s refused: %s", hdrName, fault);
        DeferDebugOut(line);
        // None of its files will be found: said once here, not by every file that is missed.
        std::snprintf(line, sizeof line, "Can't read archive Data/%s!", kArchiveNames[a]);
        g_Refused[a] = true;
        ShowBox(nullptr, line, "Error!", MB_OK);
        return 0;
    }
    // The table is published only on success, so a refused archive stays unloaded and its files
    // are not found.
    g_ArchiveEntries[a] = table;
    g_ArchiveEntryCounts[a] = count;
    return 1;
}

// Resets the slot tables and frees every archive. With useFileManager off no archive loads, and
// Open reads archived kinds as loose files instead.
int CFileManager::Init()
{
    for (int s = 0; s < FILE_SLOT_COUNT; ++s) {
        g_FileSlots[s] = nullptr;
        g_FileSlotNames[s][0] = 0;
        g_SlotTextMode[s] = false;
        g_SlotPak[s] = false;
        g_SlotPakLeft[s] = 0;
    }
    for (int a = 0; a < FILE_ARCHIVE_COUNT; ++a) {
        FreeArchive(a);
        g_Refused[a] = false;
    }
    if (!g_Settings.useFileManager)
        return 1;
    for (int kind = FILE_KIND_OBJECTS; kind <= FILE_KIND_SOUNDS; kind += 1000)
        LoadArchive(kind);
    return 1;
}

void CFileManager::FlushLog()
{
    FlushDeferredDebugOut();
}

// The deferred refusal lines are written first, so they come before the release log. Any slot
// still open is reported and closed; in-memory handles hold nothing to close.
void CFileManager::Release()
{
    FlushLog();
    DebugOut("CFileManager::Release() start...");
    for (int a = 0; a < FILE_ARCHIVE_COUNT; ++a)
        FreeArchive(a);
    for (int s = 0; s < FILE_SLOT_COUNT; ++s) {
        if (g_FileSlots[s]) {
            DebugOutF("\tFile handle lost! (File name: %s)", g_FileSlotNames[s]);
            FreeSlotState(s);
        }
    }
    DebugOut("CFileManager::Release() done!\n");
}

// Example: Open("Meshes\\a.x", FILE_KIND_WORLD) looks up "Meshes/a.x"; if the free slot is 3, it
// returns 4003 with *size set to the entry size.
int CFileManager::Open(const char* name, int kind, uint32_t* size)
{
    if (size)
        *size = 0;
    char path[kPathMax];
    if (!name || !NormalisePath(name, path))
        return -1;
    int slot = FreeSlot();

    if (kind == FILE_KIND_PLAIN || (!g_Settings.useFileManager && ArchiveIndex(kind) >= 0)) {
        if (slot < 0)
            return -1;
        // In-memory kinds read as loose files use text mode, so CR LF reads the same as from
        // memory.
        const bool text = kind >= FILE_KIND_OBJECTS && kind <= FILE_KIND_LOCATIONS;
        FILE* f = FileOpen(path, "rb");
        if (!f)
            return -1;
        TakeSlot(slot, f, path, text);
        if (size)
            *size = (uint32_t)StreamSize(f);
        return slot;
    }

    int a = ArchiveIndex(kind);
    if (a < 0 || !g_ArchiveEntries[a])
        return -1;
    uint32_t i = 0;
    // Linear search for an exact name; with duplicate names the first entry wins.
    for (; i < g_ArchiveEntryCounts[a]; ++i)
        if (StrEqual(g_ArchiveEntries[a][i].name, path))
            break;
    if (i == g_ArchiveEntryCounts[a])
        return -1;
    FileArchiveEntry& e = g_ArchiveEntries[a][i];

    // In-memory kinds need no slot: entry 7 of Locations comes back as 3007. Every open of the
    // same entry shares its readPos.
    if (kind <= FILE_KIND_LOCATIONS) {
        if (size)
            *size = e.size;
        return kind + (int)i;
    }

    if (slot < 0)
        return -1;
    // Reads through the .pak kept at load time and falls back to opening it by name.
    FILE* f = FileReopen(g_PakFiles[a]);
    if (!f) {
        char pakName[64];
        std::snprintf(pakName, sizeof pakName, "Data/%s.pak", kArchiveNames[a]);
        f = FileOpen(pakName, "rb");
    }
    if (!f)
        return -1;
    if (std::fseek(f, (long)e.offset, SEEK_SET) != 0) {
        std::fclose(f);
        return -1;
    }
    TakeSlot(slot, f, path, false);
    // Set after TakeSlot, because TakeSlot clears it.
    g_SlotPak[slot] = true;
    g_SlotPakLeft[slot] = e.size;
    if (size)
        *size = e.size;
    return kind + slot;
}

int CFileManager::OpenForWrite(const char* name)
{
    char path[kPathMax];
    if (!name || !NormalisePath(name, path))
        return -1;
    int slot = FreeSlot();
    if (slot < 0)
        return -1;
    FILE* f = FileOpen(path, "wb");
    if (!f)
        return -1;
    TakeSlot(slot, f, path, false);
    return slot;
}

// Only plain slots can be written. A size of 0 succeeds without touching the stream, and the data
// go out as one item, so the result is all or nothing.
int CFileManager::Write(const void* data, size_t size, int handle)
{
    if (handle < 0 || handle >= FILE_SLOT_COUNT || !g_FileSlots[handle] || g_SlotPak[handle])
        return 0;
    if (size == 0)
        return 1;
    if (!data)
        return 0;
    return std::fwrite(data, size, 1, g_FileSlots[handle]) == 1 ? 1 : 0;
}

size_t CFileManager::Read(void* buffer, size_t itemSize, size_t itemCount, int handle)
{
    int s = StreamSlot(handle);
    if (s < 0 || !buffer || itemSize == 0 || itemCount == 0)
        return 0;
    // Refuses requests whose total byte count would overflow size_t.
    if (itemCount > SIZE_MAX / itemSize)
        return 0;
    FILE* f = g_FileSlots[s];
    if (g_SlotPak[s]) {
        // Never read into the next entry; the data are stored scrambled.
        size_t items = itemCount;
        // With 10 bytes left, itemSize 4 and itemCount 5, only 2 items are read; the last 2 bytes
        // can never be read with that item size.
        if (items > g_SlotPakLeft[s] / itemSize)
            items = g_SlotPakLeft[s] / itemSize;
        if (items == 0)
            return 0;
        size_t got = std::fread(buffer, itemSize, items, f);
        uint8_t* p = (uint8_t*)buffer;
        for (size_t k = 0; k < got * itemSize; ++k)
            p[k] = (uint8_t)(p[k] - FILE_ARCHIVE_SCRAMBLE);
        g_SlotPakLeft[s] -= (uint32_t)(got * itemSize);
        return got;
    }
    // Returns whole items only; bytes of a trailing partial item are stored but not counted.
    if (g_SlotTextMode[s]) {
        size_t bytes = itemSize * itemCount;
        size_t got = ReadTextStream(f, (uint8_t*)buffer, bytes);
        return got / itemSize;
    }
    return std::fread(buffer, itemSize, itemCount, f);
}

// Returns 1 for a line, 0 at the end or on a bad handle, and -1 for handle -1. Slot lines lose
// their trailing '\n'.
int CFileManager::ReadLine(char* buffer, int maxLength, int handle)
{
    if (handle == -1)
        return -1;
    if (!buffer || maxLength < 1)
        return 0;
    if (maxLength == 1) {
        buffer[0] = 0;
        return 0;
    }

    // Only slot handles are read as streams; .pak handles fall through to MemoryEntry, which
    // returns null for them, so they give 0.
    if (handle >= 0 && handle < FILE_SLOT_COUNT) {
        if (!g_FileSlots[handle]) {
            buffer[0] = 0;
            return 0;
        }
        if (!ReadStreamLine(g_FileSlots[handle], g_SlotTextMode[handle], buffer, maxLength))
            return 0;
        size_t n = std::strlen(buffer);
        if (n && buffer[n - 1] == '\n')
            buffer[n - 1] = 0;
        return 1;
    }

    FileArchiveEntry* e = MemoryEntry(handle);
    if (!e || !e->data) {
        buffer[0] = 0;
        return 0;
    }
    if (e->readPos >= e->size) {
        e->readPos = e->size;
        buffer[0] = 0;
        return 0;
    }
    const uint32_t pos = e->readPos;
    const uint32_t left = e->size - pos;
    // With maxLength 5 and 100 bytes left, at most 4 characters are taken.
    const uint32_t limit = (uint32_t)(maxLength - 1) < left ? (uint32_t)(maxLength - 1) : left;
    const char* d = e->data;
    uint32_t i = pos;
    for (; i < pos + limit; ++i)
        if (d[i] == 0 || d[i] == '\n' || d[i] == '\r')
            break;
    std::memcpy(buffer, d + pos, i - pos);
    buffer[i - pos] = 0;
    // A line end was found within the limit and is skipped. For "ab\r\ncd" the scan stops at index
    // 2 and readPos becomes 4.
    if (i < pos + limit) {
        // CR LF is one line end; a second LF is an empty line, as the loose files read it.
        uint32_t next = i + 1;
        if (d[i] == '\r' && next < e->size && d[next] == '\n')
            ++next;
        e->readPos = next;
    } else {
        e->readPos = i;   // the rest of a long line comes with the next call
    }
    return 1;
}

// For an in-memory handle this only rewinds readPos, which also rewinds every other open handle of
// that entry.
void CFileManager::Close(int handle)
{
    if (handle == -1)
        return;
    if (FileArchiveEntry* e = MemoryEntry(handle)) {
        e->readPos = 0;
        return;
    }
    int s = StreamSlot(handle);
    if (s >= 0)
        FreeSlotState(s);
}

int CFileManager::CloseWritten(int handle)
{
    if (handle < 0 || handle >= FILE_SLOT_COUNT || !g_FileSlots[handle] || g_SlotPak[handle])
        return 0;
    FILE* f = g_FileSlots[handle];
    // The slot is cleared before CloseWrittenFile, so FreeSlotState does not close the stream a
    // second time.
    g_FileSlots[handle] = nullptr;
    const bool ok = CloseWrittenFile(f);
    FreeSlotState(handle);
    return ok ? 1 : 0;
}

// Only slot handles 0..127 give a size. The stream is left at its start, so this is meant to be
// called before reading.
uint32_t CFileManager::GetFileSize(int handle)
{
    if (handle < 0 || handle >= FILE_SLOT_COUNT || !g_FileSlots[handle])
        return 0;
    FILE* f = g_FileSlots[handle];
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    return size < 0 ? 0 : (uint32_t)size;
}

// Creates a single directory level with mode 0777 (reduced by the umask); returns 0 if the
// directory already exists.
int MakeDirectory(const char* path)
{
    char p[kPathMax];
    if (!path || !NormalisePath(path, p) || !p[0])
        return 0;
    return mkdir(p, 0777) == 0 ? 1 : 0;
}

int DeleteDirectory(const char* directory)
{
    char dir[kPathMax];
    if (!directory || !NormalisePath(directory, dir))
        return 0;
    // Only a pilot folder under Save/: never the current directory, never outside it.
    size_t n = std::strlen(dir);
    // Trailing slashes are removed, so "Save/" alone becomes "Save" and is refused.
    while (n && dir[n - 1] == '/')
        dir[--n] = 0;
    if (std::strncmp(dir, "Save/", 5) != 0 || n <= 5) {
        DebugOutF("DeleteDirectory: refused \"%s\"", directory);
        return 0;
    }
    // Every path part is checked: empty parts (from "//"), "." and ".." are refused, so
    // "Save/../x" fails while "Save/Pilot1" passes.
    for (const char* c = dir + 5; *c;) {
        const char* slash = std::strchr(c, '/');
        size_t len = slash ? (size_t)(slash - c) : std::strlen(c);
        if (len == 0 || (len == 1 && c[0] == '.') || (len == 2 && c[0] == '.' && c[1] == '.')) {
            DebugOutF("DeleteDirectory: refused \"%s\"", directory);
            return 0;
        }
        c += len;
        if (*c == '/')
            ++c;
    }
    struct stat st;
    // lstat is used so that a symbolic link is not taken for the folder.
    if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode))
        return 0;
    DIR* d = opendir(dir);
    if (!d)
        return 0;
    // Only entries that are not directories are removed. If a subfolder remains, rmdir fails and 0
    // is returned.
    while (dirent* ent = readdir(d)) {
        char full[kPathMax * 2];
        std::snprintf(full, sizeof full, "%s/%s", dir, ent->d_name);
        struct stat es;
        if (lstat(full, &es) != 0 || S_ISDIR(es.st_mode))
            continue;
        std::remove(full);
    }
    closedir(d);
    return rmdir(dir) == 0 ? 1 : 0;
}
