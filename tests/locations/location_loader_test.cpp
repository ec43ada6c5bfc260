// CWorld::LoadLocation over small test locations: what a space file creates, the orders
// and station interiors, ship groups, asteroid fields and their guards, the lights and
// their stars, the planet files, the network start table and the failure paths.
#include "location_test_util.h"
#include "app/settings.h"
#include "platform/win/message_box.h"

#include "locations/station_interiors.h"
#include "platform/crt/rand.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

// Returns the i-th unit of the current world's object list. The tests below read units by index,
// so they depend on the loader adding objects in the file's order.
CUnit* Unit(int i)
{
    return CObjectList::units[g_WorldIndex][i];
}

TEST_F(LocationTest, SpaceFileCreatesItsObjectsInOrder)
{
    LoadSpace(BasicScene().Text());
    // gtest builds the streamed message only when the check fails, so front() is reached only when
    // missing_ holds at least one report.
    EXPECT_TRUE(missing_.empty()) << missing_.front();
    EXPECT_EQ(g_LocationLoad.opened, 1);
    EXPECT_EQ(g_LocationLoad.canRun, 1);
    EXPECT_EQ(g_LocationLoad.lineErrors, 0);
    // This is an assertion, not an expectation: the checks below index units 0 to 2, and a shorter
    // list must end the test before they read past its end.
    ASSERT_EQ(CObjectList::Count(), 4);
    EXPECT_EQ(Unit(0)->objectClass, (unsigned)GCLASS_SPACE_SKY);
    // The unit at index 2 carries id 1000 and is the one recorded as g_HeroStation. Index 1 is the
    // star that owns the light checked below.
    EXPECT_EQ(Unit(2)->pilot.objectId, 1000);
    EXPECT_EQ(g_HeroStation, Unit(2));
    ASSERT_NE(g_PlayerObject, nullptr);
    EXPECT_EQ(g_PlayerObject->pilot.objectId, 20);
    EXPECT_FLOAT_EQ(g_PlayerObject->position.y, -1500.0f);
    // Rotation in degrees: 90 about Y turns the nose (+z) to +x.
    EXPECT_NEAR(g_PlayerObject->worldMatrix.m[2][0], 1.0f, 1e-4f);
    EXPECT_NEAR(g_PlayerObject->worldMatrix.m[3][2], -3000.0f, 1e-3f);
    EXPECT_EQ(g_World.ambient[1], 0xFF141414u);
    EXPECT_FLOAT_EQ(g_ViewDistance, 4000.0f);
    EXPECT_STREQ(g_World.locationFolder, "Data/Locations.Space/Test");
    // With four objects and nothing else to build, expectedEntries is 4, and lastPercent shows
    // that the progress report ended at 100.
    EXPECT_EQ(g_LocationLoad.expectedEntries, 4);
    EXPECT_EQ(g_LocationLoad.lastPercent, 100);
    // The station's order gave it its interior.
    EXPECT_STREQ(StationInteriorFolder(g_HeroStation), "Data/Locations.Planet/Inside");
    EXPECT_STREQ(FindStationInterior(1000)->secondText, "Home");
    // The light belongs to the star, with the file's colour.
    ASSERT_EQ(g_World.lightListCount[1], 1);
    // lightList[1] holds slot indexes into lights[1]. The slot is asserted non-negative before it
    // is used as an index.
    const int slot = g_World.lightList[1][0];
    ASSERT_GE(slot, 0);
    EXPECT_EQ(g_World.lights[1][slot].owner, Unit(1));
    EXPECT_EQ(g_World.lights[1][slot].kind, (int)LIGHT_KIND_SUN);
    // A colour byte of 128 in the file is stored as 128/255 in the float diffuse.
    EXPECT_NEAR(g_World.lights[1][slot].light.Diffuse.g, 128.0f / 255.0f, 1e-5f);
    // The music lists of the space world.
    EXPECT_EQ(g_AudioManager.musicPlayer.calmCounts[1], 1);
    EXPECT_STREQ(g_AudioManager.musicPlayer.battleNames[1][0], "Data/Music/Space/Battle 01.wav");
}

TEST_F(LocationTest, OrdersFindTheirUnitsAndTargets)
{
    SpaceLoc loc = BasicScene();
    // Ship 30 guards the station and ship 31 moves. Of the two bad orders, the one naming unit 77
    // is reported as missing, and the unknown one leaves 31's move in place, with one line error
    // between them.
    loc.Object(30, "Data/U/Ship/Main.obj", "Human/Hero", 500, 0, 0)
        .Object(31, "Data/U/Ship/Main.obj", "Human/Hero", 600, 0, 0)
        .Order(30, 1000, "ACTION_GUARD")
        .Order(31, -1, "ACTION_MOVE")
        .Order(77, -1, "ACTION_STAY")     // names no unit: read and skipped
        .Order(31, -1, "ACTION_JUMP");    // unknown order
    LoadSpace(loc.Text());
    CUnit* guard = CObjectList::FindById(30);
    CUnit* mover = CObjectList::FindById(31);
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(guard->orderType, ACTION_GUARD);
    // The order's target id is resolved to the unit itself, here station 1000, the hero station.
    EXPECT_EQ(guard->target, g_HeroStation);
    EXPECT_EQ(mover->orderType, ACTION_MOVE);
    EXPECT_FLOAT_EQ(mover->destination.z, 30.0f);
    // Exactly one report: the unknown order name adds nothing to missing_.
    ASSERT_EQ(missing_.size(), 1u);
    EXPECT_NE(missing_[0].find("order for unit 77"), std::string::npos) << missing_[0];
    EXPECT_EQ(g_LocationLoad.lineErrors, 1);
    // Bad order lines do not stop the location from running.
    EXPECT_EQ(g_LocationLoad.canRun, 1);
}

TEST_F(LocationTest, MissingObjectsAndPrivateDataAreReported)
{
    SpaceLoc loc = BasicScene();
    // There are four faults. Unit 40's description file does not exist, unit 41's private data
    // does not, station 42's order names an interior folder that does not, and the music block
    // names a file that does not.
    loc.Object(40, "Data/U/Nothing/Main.obj", "Human/Hero", 0, 0, 0)
        .Object(41, "Data/U/Ship/Main.obj", "Human/Nobody", 0, 0, 0);
    static const std::string gone = "Data/Locations.Planet/Gone";
    loc.Object(42, "Data/U/Station/Main.obj", "Human/Station", 900, 0, 0).Order(42, -1, "ACTION_STAY", &gone, "");
    loc.music = MusicBlock({"Data/Music/Space/Calm 09.wav"});
    LoadSpace(loc.Text());
    // Reports arrive in the file's order: objects, then orders, then music.
    ASSERT_EQ(missing_.size(), 4u);
    EXPECT_NE(missing_[0].find("Data/U/Nothing/Main.obj"), std::string::npos);
    EXPECT_NE(missing_[1].find("Human/Nobody"), std::string::npos);
    EXPECT_NE(missing_[2].find("Gone"), std::string::npos);
    EXPECT_NE(missing_[3].find("Calm 09"), std::string::npos);
    // A missing description drops the object, while missing private data still leaves unit 41 in
    // the world.
    EXPECT_EQ(CObjectList::FindById(40), nullptr);
    EXPECT_NE(CObjectList::FindById(41), nullptr);
}

TEST_F(LocationTest, TransportGroupsArePlacedBetweenTheirEnds)
{
    SpaceLoc loc = BasicScene();
    // The mine at x = 4000 is the "from" end and station 1000 at the origin the "to" end of the
    // first group of three transports. The second group's from id 99 names no unit.
    loc.Object(30, "Data/Space/Ship/Mine 01/Main.obj", "Human/Mining.Source", 4000, 0, 0)
        .Group("Data/U/Ship/Main.obj", "Human/Hero", 30, 1000, "ACTION_TRANSPORT", 3)
        .Group("Data/U/Ship/Main.obj", "Human/Hero", 99, 1000, "ACTION_TRANSPORT", 2);   // no "from": not placed
    LoadSpace(loc.Text());
    // The group that cannot be placed is not reported as missing.
    EXPECT_TRUE(missing_.empty());
    // BasicScene's four units plus the mine give 5, and only the first group's three ships are
    // added.
    EXPECT_EQ(CObjectList::Count(), 5 + 3);
    int transports = 0;
    for (int i = 0; i < CObjectList::Count(); ++i) {
        CUnit* u = Unit(i);
        if (u->kind != GTYPE_SP_NPCSHIP) continue;
        ++transports;
        EXPECT_EQ(u->orderType, ACTION_TRANSPORT);
        EXPECT_FLOAT_EQ(u->ore, 100.0f);   // the mine carries no cargo item
        // On the line from the mine towards the station, 100 to the side.
        EXPECT_GT(u->position.x, 0.0f);
        EXPECT_LE(u->position.x, 4000.0f);
        // The line runs along x, so the sideways step lands in y or z; an offset of 100 along
        // either axis gives a sum of 100.
        EXPECT_NEAR(std::fabs(u->position.y) + std::fabs(u->position.z), 100.0f, 1.0f);
    }
    EXPECT_EQ(transports, 3);
}

// The far asteroid field is backdrop: a location that places one builds its ships as before.
TEST_F(LocationTest, AFarAsteroidFieldLeavesTheShipsAsTheyWere)
{
    // A unit file whose class and effect make it a far asteroid field. It is placed, as object 7,
    // only in the second run.
    WriteUnit("Data/U/Field/Main.obj", "GCLASS_SPACE_OBJECT", "GEFFECT_ASTEROIDS_FIELD");
    std::vector<Vec3> places[2];
    // Run 0 loads without the field and run 1 with it. The transport positions of both runs are
    // collected in list order and compared exactly.
    for (int field = 0; field < 2; ++field) {
        SpaceLoc loc = BasicScene();
        if (field) loc.Object(7, "Data/U/Field/Main.obj", "", 0, 0, 0);
        loc.Object(30, "Data/Space/Ship/Mine 01/Main.obj", "Human/Mining.Source", 4000, 0, 0)
            .Group("Data/U/Ship/Main.obj", "Human/Hero", 30, 1000, "ACTION_TRANSPORT", 3);
        LoadSpace(loc.Text());
        ASSERT_EQ(CObjectList::Count(), 5 + field + 3);
        for (int i = 0; i < CObjectList::Count(); ++i)
            if (Unit(i)->kind == GTYPE_SP_NPCSHIP) places[field].push_back(Unit(i)->position);
        // The first location is unloaded so that the second count, 5 + 1 + 3, starts from an empty
        // list.
        if (!field) g_World.UnloadLocation();
    }
    ASSERT_EQ(places[0].size(), 3u);
    for (size_t i = 0; i < places[0].size(); ++i) EXPECT_EQ(places[1][i], places[0][i]) << i;
}

TEST_F(LocationTest, PlaceBetweenObjectsWithoutRoomStaysClearOfTheStart)
{
    LoadSpace(BasicScene().Text());
    CUnit* ship = new CUnit();
    ASSERT_TRUE(ship->Load("Data/U/Ship/Main.obj", -1));
    // Station and sky share the origin: no gap at all.
    g_World.PlaceBetweenObjects(ship, 1000, 1);
    EXPECT_TRUE(std::isfinite(ship->position.x));
    // An id that names no unit leaves the ship at the origin.
    g_World.PlaceBetweenObjects(ship, 1000, 12345);
    EXPECT_EQ(ship->position, Vec3());
    CObjectList::Remove(ship);
}

TEST_F(LocationTest, DockingGroupsLatchOntoTheirHost)
{
    SpaceLoc loc = BasicScene();
    // Four alien leaves latch onto station 1000. The human group of two is released, so only four
    // ships join the four scene units.
    loc.Group("Data/U/Leaf #3/Main.obj", "Aliens/Leafs", 1000, -1, "ACTION_DOCKING", 4)
        .Group("Data/U/Leaf #3/Main.obj", "Human/Hero", 1000, -1, "ACTION_DOCKING", 2);   // not aliens: released
    LoadSpace(loc.Text());
    EXPECT_TRUE(missing_.empty());
    ASSERT_EQ(CObjectList::Count(), 4 + 4);
    EXPECT_EQ(g_HeroStation->latchedCount, 4);
    for (int i = 0; i < 4; ++i) {
        // Latched units fill latchedUnits in order, each on the latch point that matches its
        // index.
        CUnit* leaf = g_HeroStation->latchedUnits[i];
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf->latchPoint, i);
        EXPECT_EQ(leaf->boundUnit, g_HeroStation);
        EXPECT_EQ(leaf->orderSubState, 100);
        EXPECT_GE(leaf->scale.x, 1.0f);
        EXPECT_LE(leaf->scale.x, 2.0f);
        // The loaded description is a "Leaf 0" path, not the "Leaf #3" one the group names.
        EXPECT_NE(std::string(leaf->descriptionPath).find("Data/U/Leaf 0"), std::string::npos);
    }
}

TEST_F(LocationTest, AsteroidFieldsStayWithinTheirShell)
{
    SpaceLoc loc = BasicScene();
    // The Field arguments are the centre, the inner and outer radius and the count: 12 asteroids
    // in 300..900, 5 on a 400..400 shell and 3 in 400..400.5.
    loc.Field(5000, 0, 0, 300, 900, 12).Field(-5000, 0, 0, 400, 400, 5).Field(0, 5000, 0, 400, 400.5, 3);
    LoadSpace(loc.Text());
    EXPECT_TRUE(missing_.empty());
    EXPECT_EQ(CObjectList::Count(), 4 + 12 + 5 + 3);
    // The four scene objects plus 20 asteroids give 24 entries.
    EXPECT_EQ(g_LocationLoad.expectedEntries, 24);
    int n = 0;
    for (int i = 0; i < CObjectList::Count(); ++i) {
        CUnit* u = Unit(i);
        if (u->kind != GTYPE_SP_ASTEROID) continue;
        // Asteroids follow their fields in list order, so the running count n picks the centre: 0
        // to 11 the first field, 12 to 16 the second, 17 to 19 the third.
        const Vec3 c = n < 12 ? Vec3(5000, 0, 0) : n < 17 ? Vec3(-5000, 0, 0) : Vec3(0, 5000, 0);
        const float d = Vec3Length(u->position - c);
        if (n < 12) {
            // A margin of one unit on each side of 300..900 allows for rounding.
            EXPECT_GE(d, 299.0f);
            EXPECT_LE(d, 901.0f);
        } else {
            EXPECT_NEAR(d, 400.0f, 1.0f);   // an empty range places on the inner radius
        }
        ++n;
    }
    EXPECT_EQ(n, 20);
}

TEST_F(LocationTest, AsteroidPlacementGivesUpWhenNoPlaceIsFree)
{
    // A zero shell inside the station: every draw collides; the loop must end.
    SpaceLoc loc = BasicScene();
    loc.Field(0, 0, 0, 0, 0, 5);
    LoadSpace(loc.Text());
    // None of the five asteroids is placed, and the location still runs.
    EXPECT_EQ(CObjectList::Count(), 4);
    EXPECT_EQ(g_LocationLoad.canRun, 1);
}

TEST_F(LocationTest, LightsBeyondTheSlotsAreReadAndDropped)
{
    SpaceLoc loc = BasicScene();
    // Nineteen more lights join BasicScene's one: the first kLightSlots are kept and the rest are
    // dropped.
    for (int i = 0; i < 19; ++i) loc.Light(10, 20, 30);
    LoadSpace(loc.Text());
    EXPECT_EQ(g_World.lightListCount[1], kLightSlots);
    // The object count stays 4, so the reader stays in step past the dropped lights, and the
    // overflow counts as a single line error.
    EXPECT_EQ(CObjectList::Count(), 4);
    EXPECT_EQ(g_LocationLoad.lineErrors, 1);
}

TEST_F(LocationTest, MusicCountsAreClampedAndTheFileStaysInStep)
{
    SpaceLoc loc = BasicScene();
    // Forty calm names, more than the list holds, followed by one battle name.
    std::vector<std::string> many(40, "Data/Music/Space/Calm 01.wav");
    loc.music = MusicBlock(many, {"Data/Music/Space/Battle 01.wav"});
    LoadSpace(loc.Text());
    EXPECT_TRUE(missing_.empty());
    // The calm list is clamped to MUSIC_NAME_COUNT. The battle name after the surplus still lands
    // in the battle list, so the surplus names are read and dropped, not taken for the next list.
    EXPECT_EQ(g_AudioManager.musicPlayer.calmCounts[1], MUSIC_NAME_COUNT);
    EXPECT_EQ(g_AudioManager.musicPlayer.battleCounts[1], 1);
    EXPECT_STREQ(g_AudioManager.musicPlayer.battleNames[1][0], "Data/Music/Space/Battle 01.wav");
}

TEST_F(LocationTest, MalformedRecordsAreSkippedAndTheRestLoads)
{
    SpaceLoc loc = BasicScene();
    // Object 50 carries the position text below. Its record is dropped whole and counted as a line
    // error.
    loc.objects += Col("Object id", "50") + Col("Description", "Data/U/Ship/Main.obj") + Col("Private data", "") +
                   Col("Position", "12345678 0.0     0.0") + LocTriple("Rotation", 0, 0, 0) + kLocDash;
    loc.Object(51, "Data/U/Ship/Main.obj", "", 0, 0, 900);
    // A docking group record is appended to the groups section; none of its three ships appears in
    // the count below.
    loc.groups += Col("Ship", "Data/U/Leaf #0/Main.obj") + Col("Private data", "Aliens/Leafs") + Col("From", "1000") +
                  Col("To", "-1") + Col("Order", "ACTION_DOCKING") + Col("Number", "3") + kLocDash;
    LoadSpace(loc.Text());
    EXPECT_EQ(CObjectList::FindById(50), nullptr);
    ASSERT_NE(CObjectList::FindById(51), nullptr);
    EXPECT_FLOAT_EQ(CObjectList::FindById(51)->position.z, 900.0f);
    // Four scene units and object 51 give 5, and lineErrors counts one for each of the two bad
    // records.
    EXPECT_EQ(CObjectList::Count(), 5);
    EXPECT_EQ(g_LocationLoad.lineErrors, 2);
    EXPECT_EQ(g_LocationLoad.canRun, 1);
}

TEST_F(LocationTest, CrLfFileLoadsLikeLf)
{
    std::string text = BasicScene().Field(3000, 0, 0, 200, 600, 4).Text();
    std::string crlf;
    // Turns every "\n" into "\r\n".
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    LoadSpace(crlf);
    EXPECT_TRUE(missing_.empty());
    EXPECT_EQ(g_LocationLoad.lineErrors, 0);
    // Four scene units plus the field's four asteroids.
    EXPECT_EQ(CObjectList::Count(), 8);
    // An exact match shows that no "\r" is left at the end of the folder value.
    EXPECT_STREQ(StationInteriorFolder(g_HeroStation), "Data/Locations.Planet/Inside");
}

TEST_F(LocationTest, MissingFileAndMissingPlayerAreFailures)
{
    g_WorldIndex = 1;
    g_LocationKind = 1;
    g_World.LoadLocation("Data/Locations.Space/Nowhere");
    EXPECT_EQ(g_LocationLoad.opened, 0);
    EXPECT_EQ(g_LocationLoad.canRun, 0);
    // Even when the file cannot be opened, the clock is left at scale 1 and the audio is not left
    // paused.
    EXPECT_EQ(g_GameClock.timeScale, 1.0f);
    EXPECT_EQ(g_AudioManager.paused, 0);

    SpaceLoc loc;
    // A location with only a light and a sky has no player ship.
    loc.Light(255, 255, 255).Object(1, "Data/U/Sky/Main.obj", "", 0, 0, 0);
    // Clears the recorded boxes so that only boxes from the loads below are collected.
    TakeRecordedMessageBoxes();
    LoadSpace(loc.Text());
    EXPECT_EQ(g_LocationLoad.opened, 1);
    EXPECT_EQ(g_LocationLoad.playerMissing, 1);
    EXPECT_EQ(g_LocationLoad.canRun, 0);
    EXPECT_EQ(g_PlayerObject, nullptr);
    // A hero whose ship did not load is told with that cause.
    loc.Object(2, "Data/U/Gone/Main.obj", "", 0, 0, 0);
    LoadSpace(loc.Text());
    std::vector<std::string> hero;
    for (const std::string& box : TakeRecordedMessageBoxes())
        if (box.find("Hero") != std::string::npos) hero.push_back(box);
    // There are two boxes. The first comes from the heroless load above; the second comes from
    // this load and adds that one object could not be loaded.
    EXPECT_EQ(hero, (std::vector<std::string>{"[Error!] Hero is absent!", "[Error!] Hero is absent!\n1 object of this "
                                              "location cannot be loaded: its files are missing or damaged."}));

    // A file cut short (its player's ship loads) does not run either, and says so.
    const std::string whole = BasicScene().Text();
    testing::internal::CaptureStderr();
    // The text is cut at the first line of slashes. The load still fails, and its message goes to
    // stderr.
    LoadSpace(whole.substr(0, whole.find("////////////")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[Error!] Can't read location data file!"), std::string::npos);
    EXPECT_EQ(g_LocationLoad.canRun, 0);
    // Cut before any hero: one failure, the file's box alone.
    g_World.UnloadLocation();
    TakeRecordedMessageBoxes();
    const std::string heroless = loc.Text();
    LoadSpace(heroless.substr(0, heroless.find("////////////")));
    std::vector<std::string> errors;
    for (const std::string& box : TakeRecordedMessageBoxes())
        if (box.rfind("[Error!]", 0) == 0) errors.push_back(box);
    // Only the file's box is shown, with no separate hero box, though playerMissing is still set.
    EXPECT_EQ(errors, std::vector<std::string>{"[Error!] Can't read location data file!"});
    EXPECT_EQ(g_LocationLoad.playerMissing, 1);
    // A wiped file (its archive entry reads as empty lines) fails on every line; the log
    // gets its first faults and one line more.
    g_Settings.debugOut = 1;
    DebugOut(nullptr);
    // 3000 empty lines make every line fail. The log keeps only the first kLocReportedFaults of
    // those faults plus one line more.
    LoadSpace(std::string(3000, '\n'));
    g_Settings.debugOut = 0;
    std::istringstream log(ReadFile("debug.txt"));
    int lines = 0;
    // Counts the log lines that name Main.loc.
    for (std::string l; std::getline(log, l);) lines += l.find("Main.loc(") != std::string::npos;
    EXPECT_EQ(lines, kLocReportedFaults + 1);
    EXPECT_EQ(g_LocationLoad.canRun, 0);
}

TEST_F(LocationTest, LoadingTakesNoGameTime)
{
    g_GameClock.gameTime = 123456.0;
    g_GameClock.timeScale = 0.0f;
    // Thirty asteroids make the load do real work. The game clock must still read the same time
    // afterwards, with timeScale set back from 0 to 1.
    WriteFile("Data/Locations.Space/Test/Main.loc", BasicScene().Field(2000, 0, 0, 100, 900, 30).Text());
    g_WorldIndex = 1;
    g_LocationKind = 1;
    g_World.LoadLocation("Data/Locations.Space/Test");
    EXPECT_DOUBLE_EQ(g_GameClock.gameTime, 123456.0);
    EXPECT_EQ(g_GameClock.timeScale, 1.0f);
}

TEST_F(LocationTest, PlanetFileFillsThePlanetWorld)
{
    WriteFile("Data/Locations.Planet/P/Main.loc",
              PlanetLoc(1, "010 020 030",
                        {PlanetBlock("Data/P/Hero/Main.obj", 12.5, 0, -7, 2.0), PlanetBlock("Data/U/Missing/Main.obj", 0, 0, 0)}));
    g_WorldIndex = 0;
    g_LocationKind = 0;
    g_World.ResetForLocation();
    std::vector<std::string> missing;
    // sink_ and the hook are set for this load only and cleared before any check, so no later test
    // writes into this local vector after it is gone.
    sink_ = &missing;
    g_LocationMissingHook = &LocationTest::Collect;
    g_World.LoadLocation("Data/Locations.Planet/P");
    g_LocationMissingHook = nullptr;
    sink_ = nullptr;
    ASSERT_EQ(missing.size(), 1u);
    // The ambient 010 020 030 becomes the bytes 0A, 14 and 1E under a full alpha byte.
    EXPECT_EQ(g_World.ambient[0], 0xFF0A141Eu);
    EXPECT_EQ(g_LocationLoad.planetLight, 1);
    EXPECT_EQ(g_World.lightListCount[0], 1);
    EXPECT_GE(g_World.lightList[0][0], 0);
    // Only the hero is made; the object with the missing file is reported and dropped.
    ASSERT_EQ(CObjectList::Count(), 1);
    CUnit* hero = Unit(0);
    EXPECT_FLOAT_EQ(hero->position.x, 12.5f);
    EXPECT_FLOAT_EQ(hero->position.z, -7.0f);
    EXPECT_FLOAT_EQ(hero->scale.y, 2.0f);
    EXPECT_EQ(g_PlayerObject, hero);
    EXPECT_EQ(g_AudioManager.musicPlayer.calmCounts[0], 1);
    EXPECT_EQ(g_LocationLoad.canRun, 1);
}

TEST_F(LocationTest, PlanetObjectCountBeyondTheFileEndsCleanly)
{
    // The file claims 50 objects but holds one block and no light.
    WriteFile("Data/Locations.Planet/P/Main.loc", PlanetLoc(0, "010 020 030", {PlanetBlock("Data/P/Hero/Main.obj", 1, 0, 1)}, 50));
    g_WorldIndex = 0;
    g_LocationKind = 0;
    g_World.LoadLocation("Data/Locations.Planet/P");
    EXPECT_EQ(g_World.lightListCount[0], 0);
    // The one real object loads, reading stops at the end of the file, and the shortfall counts as
    // line errors.
    EXPECT_EQ(CObjectList::Count(), 1);
    EXPECT_GT(g_LocationLoad.lineErrors, 0);
}

TEST(NetworkStartTable, PointsByPlayerCount)
{
    // The arguments are the player count and the player index. Two players put index 1 at z =
    // -6000, and three players spread x over ±6000 at z = 3000.
    EXPECT_EQ(NetworkStartPoint(2, 1), Vec3(0, 0, -6000));
    EXPECT_EQ(NetworkStartPoint(3, 0), Vec3(6000, 0, 3000));
    EXPECT_EQ(NetworkStartPoint(3, 2), Vec3(-6000, 0, 3000));
    EXPECT_EQ(NetworkStartPoint(4, 3), Vec3(6000, 0, 0));
    EXPECT_EQ(NetworkSecondSourcePoint(3, 2), Vec3(0, 0, 5000));
    EXPECT_EQ(NetworkSecondSourcePoint(4, 1), Vec3(5000, 0, -5000));
    // Outside the table: the origin, never another row.
    EXPECT_EQ(NetworkStartPoint(3, 3), Vec3());
    EXPECT_EQ(NetworkStartPoint(5, 0), Vec3());
    EXPECT_EQ(NetworkStartPoint(0, 0), Vec3());
}

TEST_F(LocationTest, NetworkGameRearrangesTheHomeGroupAndAddsOreSources)
{
    SpaceLoc loc = BasicScene();
    // Three ships, 1001 to 1003, and a docking group of three leaves form the home group around
    // station 1000.
    loc.Object(1001, "Data/U/Ship/Main.obj", "", 0, 0, 0)
        .Object(1002, "Data/U/Ship/Main.obj", "", 0, 0, 0)
        .Object(1003, "Data/U/Ship/Main.obj", "", 0, 0, 0)
        .Group("Data/U/Leaf #3/Main.obj", "Aliens/Leafs", 1000, -1, "ACTION_DOCKING", 3);
    // Mode 2 is set with three players and own index 1. The mode is set back to 1 right after the
    // load, before any assertion can end the test.
    g_GameMode = 2;
    g_Network.session.playerCount = 3;
    g_Network.session.ownIndex = 1;
    LoadSpace(loc.Text());
    g_GameMode = 1;
    ASSERT_NE(g_HeroStation, nullptr);
    // The station moves to (0, 0, -6000), and ships 1001, 1002 and 1003 keep offsets of +500 y,
    // -500 y and -500 z from it.
    EXPECT_EQ(g_HeroStation->position, Vec3(0, 0, -6000));
    EXPECT_EQ(CObjectList::FindById(1001)->position, Vec3(0, 500, -6000));
    EXPECT_EQ(CObjectList::FindById(1002)->position, Vec3(0, -500, -6000));
    EXPECT_EQ(CObjectList::FindById(1003)->position, Vec3(0, 0, -6500));
    for (int id = 1000; id <= 1003; ++id) {
        // Every ship of the home group, the station included, gets a hull and hull maximum of
        // 3000.
        EXPECT_FLOAT_EQ(CObjectList::FindById(id)->hull, 3000.0f);
        EXPECT_FLOAT_EQ(CObjectList::FindById(id)->hullMax, 3000.0f);
    }
    // The station faces away from the origin.
    EXPECT_NEAR(g_HeroStation->worldMatrix.m[2][2], -1.0f, 1e-4f);
    // Ore sources 10 .. 15 with their rings of 20 and 40 asteroids.
    for (int id = 10; id < 16; ++id) EXPECT_NE(CObjectList::FindById(id), nullptr) << id;
    CUnit* first = CObjectList::FindById(10);
    // The first source lies within 3000 of the origin, with half a unit for rounding.
    EXPECT_LE(Vec3Length(first->position), 3000.5f);
    // Three sources ringed by 20 asteroids and three ringed by 40 give 180.
    EXPECT_EQ(CountKind(GTYPE_SP_ASTEROID), 3 * 20 + 3 * 40);
    // The count is 7 objects from the file, the 3 latched leaves and 62 per player for 3 players;
    // 62 × 3 = 186 covers the six sources and their 180 asteroids.
    EXPECT_EQ(g_LocationLoad.expectedEntries, 7 + 3 + 62 * 3);
    // The group's ships have ids of their own, by which the other copies know them.
    std::set<int> ids;
    for (int i = 0; i < g_HeroStation->latchedCount; ++i)
        ids.insert(g_HeroStation->latchedUnits[i]->pilot.objectId);
    // Three distinct non-negative ids, one for each latched ship.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_GE(*ids.begin(), 0);
    // The load took real time: every peer counts as heard just now.
    for (uint32_t t : g_Network.session.lastHeard) EXPECT_EQ(t, g_GameClock.NowMs());
}

} // namespace
