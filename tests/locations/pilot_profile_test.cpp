/*
 * Exercises the pilot save files under Save/NN: creating a profile and reading its name, the
 * session rating that CLocationDirector::SaveRating adds into Player.cfg and then clears, and the
 * ratings list built from all slots. PilotProfileTest keeps g_PilotSlot across each test and
 * zeroes the session totals afterwards, because a failed write leaves them set. Pilot writes a
 * profile from raw strings and Value reads one rating key back. The failure cases block the
 * temporary file, link a profile or folder to itself, cut or garble Player.cfg, or fake a held
 * lock through g_PlayerFileFault, and check that the old files, saves and totals survive.
 * MissionResultsTest builds units by hand around a hero station to check the end-of-mission table
 * and the saves of a won sector.
 */
#include "location_test_util.h"

#include "app/settings.h"

#include "locations/campaign_progress.h"
#include "locations/pilot_profile.h"
#include "menus/end_game.h"
#include "menus/pilots_page.h"
#include "locations/sector_save_file.h"
#include "platform/win/player_file.h"
#include "platform/win/profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

namespace {

class PilotProfileTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        savedSlot_ = g_PilotSlot;
        director_ = g_LocationDirector;
        // Makes the profile code use the test's own Save folder, which Pilot and Value address by
        // the same relative paths.
        SetSaveRoot("Save");
    }
    void TearDown() override
    {
        g_PilotSlot = savedSlot_;
        // The totals are cleared because several tests end with a failed write that keeps them.
        g_LocationDirector.sessionOre = 0;
        g_LocationDirector.sessionKills = 0;
        g_LocationDirector.sessionKillScore = 0;
        FilesTest::TearDown();
    }
    // Values are written as raw strings so a test can store "nan", "inf" or numbers near the
    // integer limit.
    static void Pilot(int slot, const char* name, const char* ore = "0", const char* kills = "0",
                      const char* score = "0")
    {
        char text[512];
        std::snprintf(text, sizeof text,
                      "[Player data]\nName=%s\n[Player rating]\nOre transported=%s\nEnemy killed=%s\n"
                      "Enemy killed score=%s\n",
                      name, ore, kills, score);
        char path[64];
        std::snprintf(path, sizeof path, "Save/%02d/Player.cfg", slot);
        WriteFile(path, text);
    }
    static std::string Value(int slot, const char* key)
    {
        char path[64], out[128];
        std::snprintf(path, sizeof path, "Save/%02d/Player.cfg", slot);
        // An absent key reads as "?", which tells it apart from a stored "0".
        GetPrivateProfileString("Player rating", key, "?", out, sizeof out, path);
        return out;
    }
    int savedSlot_ = 0;
    CLocationDirector director_;
};

TEST_F(PilotProfileTest, CreatedPilotRoundTripsAndCollectsItsRatingOnce)
{
    // A sector save sits in a slot with no pilot; creating the pilot deletes it.
    WriteFile("Save/03/Sector 01.dat", "orphan");  // left by a start without a pilot
    ASSERT_TRUE(CreatePilotProfile(3, "Иван"));
    EXPECT_FALSE(std::filesystem::exists("Save/03/Sector 01.dat"));
    char name[64];
    ASSERT_TRUE(ReadPilotName(3, name, sizeof name));
    EXPECT_STREQ(name, "Иван");
    EXPECT_EQ(Value(3, "Enemy killed"), "0");

    g_PilotSlot = 3;
    g_LocationDirector.sessionOre = 1234.5f;
    g_LocationDirector.sessionKills = 4;
    g_LocationDirector.sessionKillScore = 10.4f;
    // The second SaveRating finds the totals cleared by the first, so the file holds one copy of
    // them.
    g_LocationDirector.SaveRating();
    g_LocationDirector.SaveRating();  // the totals were cleared: adds nothing
    // The float is written in %f form, with six decimals.
    EXPECT_EQ(Value(3, "Ore transported"), "1234.500000");
    EXPECT_EQ(Value(3, "Enemy killed"), "4");
    EXPECT_EQ(g_LocationDirector.sessionKills, 0);
    ASSERT_TRUE(ReadPilotName(3, name, sizeof name));  // the name survives the rating writes
    EXPECT_FALSE(std::filesystem::exists("Save/03/Player.cfg.tmp"));

    LoadPilotRatings(RATING_KEY_RATING);
    ASSERT_EQ(g_PilotRatingCount, 1);
    // 1244 matches ore plus kill score, 1234.5 + 10.4 = 1244.9, cut to an integer. Kills do not
    // enter it, and the same sum gives C its 1900 in the ratings test.
    EXPECT_EQ(g_PilotRatings[0].rating, 1244);
}

TEST_F(PilotProfileTest, FailedWriteKeepsTheOldFileAndTheTotals)
{
    Pilot(2, "Anna", "5", "1", "2");
    const std::string before = ReadFile("Save/02/Player.cfg");
    // The temporary file's place is taken by a folder: nothing can be written.
    std::filesystem::create_directories("Save/02/Player.cfg.tmp/x");
    g_PilotSlot = 2;
    g_LocationDirector.sessionKills = 7;
    g_LocationDirector.SaveRating();
    EXPECT_EQ(ReadFile("Save/02/Player.cfg"), before);
    // The totals stay for a later try.
    EXPECT_EQ(g_LocationDirector.sessionKills, 7);

    std::filesystem::create_directories("Save/04/Player.cfg.tmp/x");
    // The same block makes creation fail, and no name can be read afterwards.
    EXPECT_FALSE(CreatePilotProfile(4, "Boris"));
    char name[64];
    EXPECT_FALSE(ReadPilotName(4, name, sizeof name));

    // A profile the game may not read (a link to itself) is never rewritten with the rating
    // keys alone: it stays, and so do the totals.
    std::filesystem::create_directories("Save/05");
    // The link points at its own name, so any attempt to read the profile fails.
    std::filesystem::create_symlink("Player.cfg", "Save/05/Player.cfg");
    g_PilotSlot = 5;
    g_LocationDirector.SaveRating();
    EXPECT_TRUE(std::filesystem::is_symlink("Save/05/Player.cfg"));
    EXPECT_EQ(g_LocationDirector.sessionKills, 7);

    // A profile cut short after the name loses its rating with a line that says so.
    WriteFile("Save/06/Player.cfg", "[Player data]\nName=Cut\n[Player rat");
    g_Settings.debugOut = 1;
    DebugOut(nullptr);
    g_PilotSlot = 6;
    g_LocationDirector.SaveRating();
    g_Settings.debugOut = 0;
    EXPECT_NE(ReadFile("debug.txt").find("\"Save/06/Player.cfg\" is cut short: [Player rating] \"Enemy killed\" is missing"),
              std::string::npos);
    // The missing count is taken as 0, so the session's 7 is written as the whole count, and the
    // name stays readable.
    EXPECT_EQ(Value(6, "Enemy killed"), "7");
    ASSERT_TRUE(ReadPilotName(6, name, sizeof name));
}

// A damaged Player.cfg: set aside as Player.cfg.bad, said once, and the slot with its
// saves is left alone: no new pilot takes it, so nothing deletes the saves.
TEST_F(PilotProfileTest, DamagedProfilesKeepTheirSlotAndSaves)
{
    // Every row uses slot 0 except the folder row, which uses slot 8.
    struct Row {
        const char* fault;
        std::string bytes;
        int slot = 0;
        bool folderRefused = false;  // the pilot's folder may not be looked into
    } rows[] = {
        {"cut", "[Player da"},
        {"junk", std::string("\x00\xFF\x13garbage\x00\x01", 12)},
        {"empty", ""},
        {"unreadable folder", "", 8, true},
        // Cut after the name: the name itself may be cut ("I" of "Ivan").
        {"cut in the name", "[Player data]\nName=I"},
        {"rating key lost", "[Player data]\nName=Ivan\n[Player rating]\nOre transported=5\nEnemy killed=1\n"},
        {"cut in the last value", "[Player data]\nName=Ivan\n[Player rating]\nOre transported=5\nEnemy killed=1\n"
                                  "Enemy killed score=12"},
    };
    g_Settings.debugOut = 1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fault);
        char dir[16];
        std::snprintf(dir, sizeof dir, "Save/%02d", r.slot);
        const std::string folder = dir;
        // Removing the folder first keeps the rows from seeing each other's files.
        std::filesystem::remove_all(folder);
        if (r.folderRefused) {
            // folder.substr(5) drops "Save/", so Save/08 links to "08" beside it, that is, to
            // itself.
            std::filesystem::create_directory_symlink(folder.substr(5), folder);  // a link to itself
        } else {
            WriteFile(folder + "/Player.cfg", r.bytes);
            WriteFile(folder + "/Sector 01.dat", "the pilot's progress");
        }
        DebugOut(nullptr);
        // A damaged profile makes CheckPilotProfile return true on each call, while the log gets
        // its line only once.
        EXPECT_TRUE(CheckPilotProfile(r.slot));
        EXPECT_TRUE(CheckPilotProfile(r.slot));  // said once
        // The slot stays taken, so no new pilot deletes the saves.
        EXPECT_FALSE(CreatePilotProfile(r.slot, "Boris"));
        const std::string log = ReadFile("debug.txt");
        EXPECT_NE(log.find(folder + "/Player.cfg\" cannot be read"), std::string::npos) << log;
        EXPECT_EQ(log.find("Can't load pilot profile!"), log.rfind("Can't load pilot profile!")) << log;
        if (r.folderRefused) {
            EXPECT_TRUE(std::filesystem::is_symlink(folder));
            continue;
        }
        // The damaged bytes move unchanged to Player.cfg.bad, and the sector save stays as it was.
        EXPECT_EQ(ReadFile(folder + "/Player.cfg.bad"), r.bytes);
        EXPECT_EQ(ReadFile(folder + "/Sector 01.dat"), "the pilot's progress");
    }
    // The pilots page never lists a cut profile's name as a pilot.
    WriteFile("Save/07/Player.cfg", "[Player data]\nName=I");
    LoadPilotNames();
    // Slot 7's button stays disabled for a profile cut inside the name.
    EXPECT_FALSE(g_PlayerNameButtons[7].IsEnabled());
    g_Settings.debugOut = 0;
    // While another copy holds the pilot's folder nothing of it is set aside or deleted.
    WriteFile("Save/03/Player.cfg", "[Player da");
    WriteFile("Save/03/Sector 02.dat", "progress");
    Pilot(4, "Vera");
    // The hook answers EWOULDBLOCK only for the "lock" step, as when another copy holds the
    // folder, and 0 for the rest.
    g_PlayerFileFault = [](const char* step, const char*, int) { return std::strcmp(step, "lock") ? 0 : EWOULDBLOCK; };
    CheckPilotProfile(3);
    EXPECT_FALSE(DeletePilotProfile(4));
    DeleteSlotSectorSaves(3, 1, 13);
    g_PlayerFileFault = nullptr;
    // Under the held lock, slot 3's damaged profile is not set aside, its save stays, and slot 4's
    // pilot is not deleted.
    EXPECT_EQ(ReadFile("Save/03/Player.cfg"), "[Player da");
    EXPECT_EQ(ReadFile("Save/03/Sector 02.dat"), "progress");
    EXPECT_TRUE(std::filesystem::exists("Save/04/Player.cfg"));
    // A readable profile and an empty slot hold nothing back.
    Pilot(1, "Anna");
    EXPECT_FALSE(CheckPilotProfile(1));
    EXPECT_FALSE(CheckPilotProfile(2));
    EXPECT_TRUE(CreatePilotProfile(2, "Boris"));
    // A slot that already holds a pilot refuses a second one.
    EXPECT_FALSE(CreatePilotProfile(2, "Ivan"));  // his, as when another copy just made him
    EXPECT_TRUE(DeletePilotProfile(2));
    // Deleting the pilot removes the whole slot folder.
    EXPECT_FALSE(std::filesystem::exists("Save/02"));
}

TEST_F(PilotProfileTest, RefusedNames)
{
    struct Case { const char* name; bool ok; };
    // Refused are the empty name, only spaces, a tab, a DEL byte and null; accepted are a plain
    // name and one with a leading space and non-ASCII letters.
    const Case cases[] = {{"", false}, {"   ", false}, {"a\tb", false}, {"x\x7f", false}, {nullptr, false},
                          {"Bob", true}, {" Иван Петров", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsValidPilotName(c.name), c.ok) << (c.name ? c.name : "null");
        EXPECT_EQ(CreatePilotProfile(5, c.name), c.ok) << (c.name ? c.name : "null");
        // Deleting after each case frees slot 5 for the next one.
        DeletePilotProfile(5);  // a slot holding a pilot takes no other
    }
    // Slots 10 and -1 are refused even with a valid name.
    EXPECT_FALSE(CreatePilotProfile(10, "Bob"));
    EXPECT_FALSE(CreatePilotProfile(-1, "Bob"));
}

TEST_F(PilotProfileTest, RatingsListEveryPilotAndSortStably)
{
    // Slot 2 is empty: the pilots after it are listed too.
    Pilot(0, "A", "1000", "3", "5");
    Pilot(1, "B", "2000", "9", "0");
    Pilot(3, "C", "1000", "1", "900.9");
    // Slot 7 holds numbers that are not finite or sit at the integer limit.
    Pilot(7, "D", "nan", "2147483647", "inf");

    // Sorted highest first: B has 2000, then A and C tie at 1000 and stay in slot order, then D,
    // whose "nan" ore counts as 0.
    LoadPilotRatings(RATING_KEY_ORE);
    ASSERT_EQ(g_PilotRatingCount, 4);
    const char* byOre[] = {"B", "A", "C", "D"};  // A before C: equal ore keeps the file order
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(g_PilotRatings[i].name, byOre[i]);
    EXPECT_EQ(g_PilotRatings[3].ore, 0.0f);  // nonsense numbers count as nothing

    LoadPilotRatings(RATING_KEY_KILLS);
    // By kills: D 2147483647, B 9, A 3, C 1.
    const char* byKills[] = {"D", "B", "A", "C"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(g_PilotRatings[i].name, byKills[i]);

    LoadPilotRatings(RATING_KEY_RATING);
    // By rating, which is ore plus kill score: B 2000, C 1900.9 kept as 1900, A 1005, with D last.
    const char* byRating[] = {"B", "C", "A", "D"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(g_PilotRatings[i].name, byRating[i]);
    EXPECT_EQ(g_PilotRatings[1].rating, 1900);
}

TEST_F(PilotProfileTest, SumsDoNotOverflow)
{
    // The stored counts sit near the top of their ranges, so adding the session totals would
    // overflow.
    Pilot(1, "Max", "3e38", "2147483640", "1");
    g_PilotSlot = 1;
    g_LocationDirector.sessionOre = 3e38f;
    g_LocationDirector.sessionKills = 100;
    g_LocationDirector.SaveRating();
    // 2147483640 + 100 is past INT_MAX, so the count stops at INT_MAX.
    EXPECT_EQ(Value(1, "Enemy killed"), std::to_string(INT_MAX));
    LoadPilotRatings(RATING_KEY_RATING);
    ASSERT_EQ(g_PilotRatingCount, 1);
    // 3e38 + 3e38 is past the float range. The ore only has to exceed 3e38, and the rating stops
    // at INT_MAX.
    EXPECT_GT(g_PilotRatings[0].ore, 3e38f);
    EXPECT_EQ(g_PilotRatings[0].rating, INT_MAX);
}

class MissionResultsTest : public LocationTest {
protected:
    void SetUp() override
    {
        LocationTest::SetUp();
        // A cargo item and two units that carry it, a carrier and a hero ship.
        WriteFile("Data/I/Cargo/Main.obj", ItemText("GTYPE_CARGOSYSTEM"));
        WriteUnit("Data/U/Carrier/Main.obj", "GCLASS_SPACE_SHIP", "GTYPE_SP_NPCSHIP", {"Data/I/Cargo/Main.obj"});
        WriteUnit("Data/U/HeroCargo/Main.obj", "GCLASS_SPACE_SHIP", "GTYPE_SP_HEROSHIP", {"Data/I/Cargo/Main.obj"});
        g_WorldIndex = 1;
        g_LocationKind = 1;
        // The station goes through Add before station_ is set. It is not docked, so Add does not
        // read station_ for it.
        station_ = Add("Data/U/Station/Main.obj", 1000, -1);
        g_HeroStation = station_;
    }
    // A kind of -1 keeps the kind the unit file gives. A docked unit goes into the station's
    // docked list instead of the object list, and the mission table still counts it.
    CUnit* Add(const char* path, int id, int kind, float ore = 0, int kills = 0, bool docked = false)
    {
        CUnit* u = new CUnit();
        EXPECT_TRUE(u->Load(path, id));
        if (kind >= 0) u->kind = kind;
        u->statistics.oreDelivered = ore;
        u->statistics.kills = kills;
        if (docked)
            station_->dockedUnits[station_->dockedCount++] = u;
        else
            EXPECT_TRUE(CObjectList::Add(u));
        return u;
    }
    CUnit* station_ = nullptr;
};

TEST_F(MissionResultsTest, CarriersByOreThenFightersByKills)
{
    Add("Data/U/Sky/Main.obj", 1, -1);  // the first unit is never listed
    CUnit* hero = Add("Data/U/HeroCargo/Main.obj", 100, GTYPE_SP_HEROSHIP, 5, 9);
    CUnit* carrier = Add("Data/U/Carrier/Main.obj", 101, GTYPE_SP_NPCSHIP_MERCS_CARGO, 50, 0);
    CUnit* weak = Add("Data/U/Ship/Main.obj", 102, GTYPE_SP_NPCSHIP_MERCS_FIGHTER, 0, 1);
    CUnit* dead = Add("Data/U/Ship/Main.obj", 103, GTYPE_SP_NPCSHIP_MERCS_FIGHTER, 0, 99);
    // A fighter with no hull left is not listed, for all its 99 kills.
    dead->hull = 0;
    CUnit* strong = Add("Data/U/Ship/Main.obj", 104, GTYPE_SP_NPCSHIP_MERCS_FIGHTER, 0, 6, true);
    Add("Data/U/Ship/Main.obj", 105, GTYPE_SP_NPCSHIP, 0, 50);  // not a mercenary

    MissionResultRow table[kMissionResultRows];
    int rows = -1;
    // Carriers come first by ore, the carrier with 50 and then the hero with 5, followed by
    // fighters by kills, strong with 6 and then weak with 1. The dead fighter and the
    // non-mercenary are left out.
    ASSERT_EQ(CollectMissionResults(table, &rows), 4);
    EXPECT_EQ(rows, 4);
    const CUnit* expected[] = {carrier, hero, strong, weak};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(table[i].ship, expected[i]) << i;
    EXPECT_EQ(table[2].statistics.kills, 6);
    // The row after the last one used is left empty.
    EXPECT_EQ(table[4].ship, nullptr);
}

TEST_F(MissionResultsTest, WonSectorSavesTheNextOneExceptAfterTheLast)
{
    const int savedSlot = g_PilotSlot;
    g_PilotSlot = 6;
    Add("Data/U/Hero/Main.obj", 100, GTYPE_SP_HEROSHIP, 0, 0, true);
    // Winning sector 3 writes the saves of sector 4, both .dat and .stat.
    EXPECT_TRUE(SaveWonSector(3));
    EXPECT_TRUE(std::filesystem::exists("Save/06/Sector 04.dat"));
    EXPECT_TRUE(std::filesystem::exists("Save/06/Sector 04.stat"));
    // Sector 12 is the last, so nothing follows it, and 0 is refused as well.
    EXPECT_FALSE(SaveWonSector(12));
    EXPECT_FALSE(SaveWonSector(0));
    EXPECT_FALSE(std::filesystem::exists("Save/06/Sector 13.dat"));
    // Removes the slot's saves of sectors 1 to 12, the new sector 4 among them.
    DeleteSectorSaves(1, 12);
    EXPECT_FALSE(std::filesystem::exists("Save/06/Sector 04.dat"));
    g_PilotSlot = savedSlot;
}

} // namespace
