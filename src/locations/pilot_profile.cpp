#include "locations/pilot_profile.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "files/file_manager.h"
#include "locations/campaign_progress.h"
#include "locations/location_director.h"
#include "locations/sector_save_file.h"
#include "menus/end_game.h"
#include "platform/win/directory.h"
#include "platform/win/message_box.h"
#include "platform/win/player_file.h"
#include "platform/win/profile.h"
#include "world/object_list.h"
#include "world/objects/object_codes.h"
#include "world/world.h"

// -1 until a pilot is chosen in the game menu.
int g_PilotSlot = -1;
PilotRating g_PilotRatings[kPilotSlots];
int g_PilotRatingCount = 0;

namespace {

const char kDataSection[] = "Player data";
const char kRatingSection[] = "Player rating";
const char kOreKey[] = "Ore transported";
const char kKillsKey[] = "Enemy killed";
const char kScoreKey[] = "Enemy killed score";

// A number read from a profile: anything not finite counts as nothing.
float FiniteOrZero(double v)
{
    if (!std::isfinite(v))
        return 0.0f;
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return (float)v;
}

float AddClamped(float a, float b)
{
    return FiniteOrZero((double)FiniteOrZero(a) + (double)FiniteOrZero(b));
}

int AddClamped(int a, int b)
{
    const long long s = (long long)a + (long long)b;
    return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : (int)s;
}

int TruncatedRating(float ore, float score)
{
    const double r = (double)ore + (double)score;
    if (!(r == r))
        return 0;
    if (r >= (double)INT_MAX)
        return INT_MAX;
    if (r <= (double)INT_MIN)
        return INT_MIN;
    return (int)r;
}

// The three rating keys of a profile read once; a key the file lacks reads as 0, and a
// profile that has a name but lost a key (cut short) says so.
void ReadRatingKeys(const ProfileText& profile, const char* path, unsigned bufferSize, float* ore, int* kills,
                    float* score)
{
    const char* keys[] = {kOreKey, kKillsKey, kScoreKey};
    std::string values[3];
    std::string name;
    for (int i = 0; i < 3; ++i) {
        if (!profile.Find(kRatingSection, keys[i], &values[i])) {
            values[i].assign(1, '0');
            if (profile.Exists() && profile.Find(kDataSection, "Name", &name))
                DebugOutF("Pilot profile \"%s\" is cut short: [%s] \"%s\" is missing and counts as 0", path,
                          kRatingSection, keys[i]);
        }
        if (bufferSize && values[i].size() > bufferSize - 1)
            values[i].resize(bufferSize - 1);
    }
    *ore = FiniteOrZero(std::atof(values[0].c_str()));
    *kills = std::atoi(values[1].c_str());
    *score = FiniteOrZero(std::atof(values[2].c_str()));
}

bool IsMercenaryOrHero(const CUnit* u)
{
    return u->kind == GTYPE_SP_NPCSHIP_MERCS_CARGO || u->kind == GTYPE_SP_NPCSHIP_MERCS_FIGHTER ||
           u->kind == GTYPE_SP_HEROSHIP;
}

bool IsOreCarrier(const CUnit* u)
{
    return u->kind == GTYPE_SP_NPCSHIP_MERCS_CARGO || (u->kind == GTYPE_SP_HEROSHIP && u->FindCargoItem());
}

// Descending exchange sort over rows [from, to): a strictly larger key moves up at once.
template <typename Key>
void ExchangeSort(MissionResultRow* rows, int from, int to, Key key)
{
    for (int i = from; i < to; ++i)
        for (int j = i + 1; j < to; ++j)
            if (key(rows[j]) > key(rows[i])) {
                const MissionResultRow t = rows[i];
                rows[i] = rows[j];
                rows[j] = t;
            }
}

} // namespace

bool PilotConfigPath(char* out, unsigned size, int slot)
{
    if (!out || !size)
        return false;
    out[0] = 0;
    if (slot < 0 || slot >= kPilotFolders)
        return false;
    const int n = std::snprintf(out, size, "%s/%02d/Player.cfg", GetSaveRoot(), slot);
    return n > 0 && (unsigned)n < size;
}

namespace {
char g_PilotFolderError[600] = "";
} // namespace

const char* PilotFolderError()
{
    return g_PilotFolderError;
}

bool MakePilotFolder(int slot)
{
    if (slot < 0 || slot >= kPilotFolders)
        return false;
    char folder[512];
    for (int level = 0; level < 2; ++level) {
        if (level == 0)
            std::snprintf(folder, sizeof(folder), "%s", GetSaveRoot());
        else
            std::snprintf(folder, sizeof(folder), "%s/%02d", GetSaveRoot(), slot);
        errno = 0;
        if (!MakeDirectory(folder) && errno != EEXIST) {
            // The real cause (a read-only or full disk), not what a file inside it later meets.
            std::snprintf(g_PilotFolderError, sizeof(g_PilotFolderError), "Pilot folder \"%s\" cannot be made: %s",
                          folder, std::strerror(errno));
            DebugOut(g_PilotFolderError);
            return false;
        }
    }
    if (DirectoryExists(NormalizePath(folder).c_str()))
        return true;
    std::snprintf(g_PilotFolderError, sizeof(g_PilotFolderError),
                  "Pilot folder \"%s\" cannot be made: a file of that name is in the way", folder);
    DebugOut(g_PilotFolderError);
    return false;
}

bool ReadPilotName(int slot, char* out, unsigned size)
{
    if (!out || !size)
        return false;
    out[0] = 0;
    char path[512];
    if (!PilotConfigPath(path, sizeof(path), slot))
        return false;
    char name[kPilotNameSize];
    GetPrivateProfileString(kDataSection, "Name", "", name, sizeof(name), path);
    std::snprintf(out, size, "%s", name);
    return out[0] != 0;
}

namespace {

// The slot's Player.cfg gives no name but is there, or may be: a file or folder the game
// may not read is somebody's pilot, never an empty slot.
bool ProfileUnreadable(int slot, char* path, unsigned size)
{
    char name[kPilotNameSize];
    return PilotConfigPath(path, size, slot) && !ReadPilotName(slot, name, sizeof(name)) && PlayerFileMayExist(path);
}

// A profile with a name that lacks what the game always writes (the three rating keys, the
// last line's end) was cut short: its name may be cut too, and its rating would read as 0.
bool ProfileIncomplete(const char* path, std::string* why)
{
    std::string bytes;
    if (ReadPlayerFile(path, &bytes) != PLAYER_FILE_READ)
        return false;
    ProfileText profile;
    std::string name;
    if (!profile.Load(path) || !profile.Find(kDataSection, "Name", &name) || name.empty())
        return false;
    for (const char* key : {kOreKey, kKillsKey, kScoreKey}) {
        std::string value;
        if (!profile.Find(kRatingSection, key, &value)) {
            *why = std::string("[") + kRatingSection + "] \"" + key + "\" is missing";
            return true;
        }
    }
    if (bytes.back() != '\n') {
        *why = "its last line has no end";
        return true;
    }
    return false;
}

} // namespace

bool IsPilotSlotHeld(int slot)
{
    char path[512];
    if (ProfileUnreadable(slot, path, sizeof(path)))
        return true;
    std::string why;
    char name[kPilotNameSize];
    if (ReadPilotName(slot, name, sizeof(name)))
        return ProfileIncomplete(path, &why);
    // A profile set aside holds the slot for its saves until the player sees to it.
    char bad[600];
    std::snprintf(bad, sizeof(bad), "%s.bad", path);
    return path[0] && PlayerFileMayExist(bad);
}

bool IsPilotSlotUsable(int slot)
{
    if (slot < 0 || slot >= kPilotFolders)
        return false;
    char folder[512];
    std::snprintf(folder, sizeof(folder), "%s/%02d", GetSaveRoot(), slot);
    return !PlayerFileMayExist(folder) || DirectoryExists(NormalizePath(folder).c_str());
}

bool CheckPilotProfile(int slot)
{
    static int reported[kPilotFolders] = {};
    char path[512];
    std::string why;
    bool unreadable, kept = false;
    {
        // Not a profile another copy is writing just now.
        const PlayerFolderLock lock(PilotConfigPath(path, sizeof(path), slot) ? path : nullptr);
        unreadable = lock.Held() && ProfileUnreadable(slot, path, sizeof(path));
        if (unreadable) {
            std::string bytes;
            const bool refused = ReadPlayerFile(path, &bytes) == PLAYER_FILE_REFUSED;
            why = refused ? PlayerFileError() : "it holds no pilot name";
        } else if (lock.Held() && path[0]) {
            unreadable = ProfileIncomplete(path, &why);
        }
        if (unreadable)
            kept = KeepAsBad(path);
    }
    if (unreadable) {
        if (kept || !reported[slot]) {
            DebugOutF("Pilot profile \"%s\" cannot be read (%s): %s; the slot and its saves are left alone", path,
                      why.c_str(), kept ? "kept as Player.cfg.bad" : "it cannot be set aside");
            ShowMessage("Can't load pilot profile!", "Error!", MB_OK);
        }
        reported[slot] = 1;
    }
    return IsPilotSlotHeld(slot);
}

bool IsValidPilotName(const char* name)
{
    if (!name)
        return false;
    bool visible = false;
    for (const unsigned char* c = (const unsigned char*)name; *c; ++c) {
        if (*c < 32 || *c == 127)
            return false;
        if (*c != ' ')
            visible = true;
    }
    return visible;
}

bool CreatePilotProfile(int slot, const char* name)
{
    char path[512];
    // Only the ten listed slots take a pilot; the demo pilot's folder is never one.
    if (slot >= kPilotSlots || !IsValidPilotName(name) || !PilotConfigPath(path, sizeof(path), slot)) {
        DebugOutF("New pilot in slot %d refused: the name is empty or unprintable", slot);
        return false;
    }
    if (IsPilotSlotHeld(slot)) {
        DebugOutF("New pilot in slot %d refused: the slot holds a damaged profile and its saves", slot);
        return false;
    }
    if (!MakePilotFolder(slot)) {
        DebugOutF("New pilot: the folder of slot %d cannot be made", slot);
        return false;
    }
    // Another copy may have put a pilot here since its page was shown: his profile and
    // saves stay his.
    const PlayerFolderLock lock(path);
    char taken[kPilotNameSize];
    if (!lock.Held() || ReadPilotName(slot, taken, sizeof(taken))) {
        DebugOutF("New pilot in slot %d refused: %s", slot,
                  lock.Held() ? "another copy of the game has just put a pilot there" : PlayerFileError());
        return false;
    }
    char stored[kPilotNameSize];
    std::snprintf(stored, sizeof(stored), "%s", name);
    ProfileText profile;
    if (!profile.Load(path)) {
        DebugOutF("New pilot: %s", PlayerFileError());
        return false;
    }
    profile.Set(kDataSection, "Name", stored);
    profile.Set(kRatingSection, kOreKey, "0");
    profile.Set(kRatingSection, kKillsKey, "0");
    profile.Set(kRatingSection, kScoreKey, "0");
    if (!profile.Save(path)) {
        DebugOutF("New pilot: %s", PlayerFileError());
        return false;
    }
    // Saves left in a folder that held no pilot (a start without the menu) are not his.
    DeleteSlotSectorSaves(slot, 1, 13);
    return true;
}

bool DeletePilotProfile(int slot)
{
    if (slot < 0 || slot >= kPilotSlots)
        return false;
    char folder[512], path[512];
    std::snprintf(folder, sizeof(folder), "%s/%02d", GetSaveRoot(), slot);
    // Not in the middle of another copy's save.
    const PlayerFolderLock lock(PilotConfigPath(path, sizeof(path), slot) ? path : nullptr);
    return lock.Held() && DeleteDirectory(folder) == 1;
}

void SortPilotRatings(PilotRating* records, int count, int key)
{
    auto value = [key](const PilotRating& r) -> double {
        return key == RATING_KEY_ORE ? (double)r.ore : key == RATING_KEY_KILLS ? (double)r.kills : (double)r.rating;
    };
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (value(records[j]) > value(records[i])) {
                const PilotRating t = records[i];
                records[i] = records[j];
                records[j] = t;
            }
}

void LoadPilotRatings(int key)
{
    g_PilotRatingCount = 0;
    std::memset(g_PilotRatings, 0, sizeof(g_PilotRatings));
    // Every slot is looked at: a deleted pilot between two others leaves a gap.
    for (int slot = 0; slot < kPilotSlots; ++slot) {
        PilotRating r{};
        if (!ReadPilotName(slot, r.name, sizeof(r.name)))
            continue;
        char path[512];
        PilotConfigPath(path, sizeof(path), slot);
        ProfileText profile;
        profile.Load(path);
        ReadRatingKeys(profile, path, 255, &r.ore, &r.kills, &r.killScore);
        r.rating = TruncatedRating(r.ore, r.killScore);
        g_PilotRatings[g_PilotRatingCount++] = r;
    }
    SortPilotRatings(g_PilotRatings, g_PilotRatingCount, key);
}

void CLocationDirector::SaveRating()
{
    char path[512];
    if (!PilotConfigPath(path, sizeof(path), g_PilotSlot)) {
        DebugOutF("SaveRating: pilot slot %d is out of range, the rating is not saved", g_PilotSlot);
        return;
    }
    // The pilot's folder may not exist yet when no pilot was created (menu off).
    MakePilotFolder(g_PilotSlot);

    // The sums are written into the very text they were read from: a profile that cannot
    // be read is never rewritten with the rating keys alone. Another copy adding its own
    // waits, or one of the two sums would be lost.
    const PlayerFolderLock lock(path);
    ProfileText profile;
    if (!lock.Held() || !profile.Load(path)) {
        DebugOutF("SaveRating: %s; the rating is not saved, the mission totals are kept", PlayerFileError());
        return;
    }
    float ore = 0.0f, score = 0.0f;
    int kills = 0;
    ReadRatingKeys(profile, path, 128, &ore, &kills, &score);
    ore = AddClamped(ore, sessionOre);
    kills = AddClamped(kills, sessionKills);
    score = AddClamped(score, sessionKillScore);

    char oreText[64], killsText[32], scoreText[64];
    std::snprintf(oreText, sizeof(oreText), "%f", ore);
    std::snprintf(killsText, sizeof(killsText), "%d", kills);
    std::snprintf(scoreText, sizeof(scoreText), "%f", score);
    profile.Set(kRatingSection, kOreKey, oreText);
    profile.Set(kRatingSection, kKillsKey, killsText);
    profile.Set(kRatingSection, kScoreKey, scoreText);
    // The totals stay for a later try when the file cannot be written.
    if (!profile.Save(path)) {
        DebugOutF("SaveRating: %s; the mission totals are kept", PlayerFileError());
        return;
    }
    sessionOre = 0.0f;
    sessionKills = 0;
    sessionKillScore = 0.0f;
}

int CollectMissionResults(MissionResultRow* table, int* rowCount)
{
    int rows = 0;
    if (table)
        std::memset(table, 0, sizeof(MissionResultRow) * kMissionResultRows);
    if (!table) {
        if (rowCount)
            *rowCount = 0;
        return 0;
    }

    // The live units of the current world from the second on, then the station's docked ships.
    CUnit* ships[kMaxUnits + kMaxDocked];
    int shipCount = 0;
    const int world = g_WorldIndex == 0 ? 0 : 1;
    const int units = (int)CObjectList::unitCount[world];
    for (int i = 1; i < units && i < kMaxUnits; ++i) {
        CUnit* u = CObjectList::units[world][i];
        if (u && u->hull > 0.0f && u->orderType != ACTION_DEAD)
            ships[shipCount++] = u;
    }
    if (g_HeroStation)
        for (int i = 0; i < kMaxDocked; ++i)
            if (g_HeroStation->dockedUnits[i])
                ships[shipCount++] = g_HeroStation->dockedUnits[i];

    bool heroListed = false;
    auto add = [&](CUnit* u) {
        if (rows >= kMissionResultRows)
            return;
        for (int i = 0; i < rows; ++i)
            if (table[i].ship == u)
                return;  // a ship both in the world and in a docking place is one row
        if (u->kind == GTYPE_SP_HEROSHIP) {
            if (heroListed)
                return;
            heroListed = true;
        }
        table[rows].statistics = u->statistics;
        table[rows].ship = u;
        ++rows;
    };
    for (int i = 0; i < shipCount; ++i)
        if (IsMercenaryOrHero(ships[i]) && IsOreCarrier(ships[i]))
            add(ships[i]);
    const int carriers = rows;
    for (int i = 0; i < shipCount; ++i)
        if (IsMercenaryOrHero(ships[i]) && !IsOreCarrier(ships[i]))
            add(ships[i]);

    ExchangeSort(table, 0, carriers, [](const MissionResultRow& r) { return r.statistics.oreDelivered; });
    ExchangeSort(table, carriers, rows, [](const MissionResultRow& r) { return r.statistics.kills; });
    if (rowCount)
        *rowCount = rows;
    return rows;
}
