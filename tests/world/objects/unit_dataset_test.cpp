// Every unit of the built data set loads whole through the game's loader, out of the
// archives and as loose files, and the pilot folders the game names carry their dialogs.
#include "../../../tools/datagen/check/unit_check.h"

#include "app/settings.h"
#include "dataset_util.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

// Parameterized fixture that runs every test twice. A nonzero parameter takes unit paths from the
// first archive's entry table, and zero walks the loose files on disk. While the fixture is
// entered, the global world index is held at 1 (space) and put back afterwards.
class UnitDataSetTest : public testutil::DataSetTest {
protected:
    // The base fixture gets the objects header path; its second argument is passed through
    // unchanged.
    UnitDataSetTest() : DataSetTest("Data/Objects.hdr", false) {}
    void SetUp() override
    {
        DataSetTest::SetUp();
        // When the base fixture did not enter, nothing is saved here, and TearDown makes the same
        // Entered() check so it never writes back an unsaved index.
        if (!Entered()) return;
        savedWorld_ = g_WorldIndex;
        // World 1 is the space world, so units load as the space loader expects unless a test
        // switches it.
        g_WorldIndex = 1;
    }
    void TearDown() override
    {
        // The index is restored before the base tears down, the reverse of the order SetUp used.
        if (Entered()) g_WorldIndex = savedWorld_;
        DataSetTest::TearDown();
    }

    // Collects every path that unitcheck accepts as a unit description, from one source chosen by
    // the test parameter.
    std::vector<std::string> UnitPaths() const
    {
        std::vector<std::string> paths;
        if (GetParam()) {
            // A null entry table stops the loop at once, so an absent archive yields an empty list
            // rather than a crash.
            for (uint32_t i = 0; g_ArchiveEntries[0] && i < g_ArchiveEntryCounts[0]; ++i)
                if (unitcheck::IsUnitDescription(g_ArchiveEntries[0][i].name)) paths.push_back(g_ArchiveEntries[0][i].name);
        } else {
            // Only Data/Space is walked, so planet objects are never part of this list.
            for (const auto& e : std::filesystem::recursive_directory_iterator("Data/Space")) {
                // generic_string gives forward slashes, so loose paths compare equal to archive
                // names and to the "/Ship/" searches in the tests.
                std::string p = e.path().generic_string();
                if (e.is_regular_file() && unitcheck::IsUnitDescription(p)) paths.push_back(p);
            }
        }
        // Sorting gives both sources the same order, so failures are reported in a stable
        // sequence.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    int savedWorld_ = 0;
};

TEST_P(UnitDataSetTest, EveryUnitLoadsWhole)
{
    std::vector<std::string> paths = UnitPaths();
    // The twenty ship models with their human-flown variants, stations, asteroids, suns, planets, sky.
    EXPECT_GE(paths.size(), 55u);
    // Each required path is matched as an exact string, so case and separators must agree with the
    // listed names in both sources.
    for (const char* must : {"Data/Space/Ship/Raptor.M2/Main_H.obj", "Data/Space/Ship/Pegas.M1/Main.obj",
                             "Data/Space/Static/Asteroid 01/Main.obj", "Data/Space/Ship/Mine 01/Main.obj",
                             "Data/Space/Ship/UFO-Leaf 05/Main.obj", "Data/Space/Sky/Sky 01/Main.obj"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), must), paths.end()) << must;
    // Missing names from all units accumulate here and are reported one failure each after every
    // unit has been checked.
    std::vector<std::string> missing;
    for (const std::string& p : paths) EXPECT_TRUE(unitcheck::CheckUnit(p, &missing)) << p;
    for (const std::string& m : missing) ADD_FAILURE() << "missing " << m;
}

TEST_P(UnitDataSetTest, ShipsAndStationsAreWhatTheGameExpects)
{
    // Counts ships that have more than one level of detail.
    int farShips = 0;
    for (const std::string& p : UnitPaths()) {
        CUnit* u = new CUnit();
        // Load must return 1; an ASSERT failure ends the whole test at the first unit that does
        // not load.
        ASSERT_EQ(u->Load(p.c_str(), -1), 1) << p;
        // Paths under /Ship/ count as ships unless the path names a mine, and those are not held
        // to these ship checks.
        if (p.find("/Ship/") != std::string::npos && p.find("Mine") == std::string::npos) {
            EXPECT_EQ(u->objectClass, (unsigned)GCLASS_SPACE_SHIP) << p;
            EXPECT_TRUE(IsShipKindValue(u->kind)) << p;
            EXPECT_GT(u->hullMax, 0.0f) << p;
            EXPECT_GT(u->engineMax, 0.0f) << p;
            EXPECT_GE(u->itemCount, 1) << p;
            ASSERT_GT(u->meshCount, 0) << p;
            // Mesh 0 is the nearest level, and it must carry at least one laser mount point.
            EXPECT_GE(u->meshes[0]->m_PointCount[MESH_POINTS_LASER], 1) << p;
            // Shots, collisions and the AI measure a ship by its model's sphere.
            EXPECT_GT(u->boundsRadius, 1.0f) << p;
            // A far ship is drawn from a coarser level than a near one.
            for (int l = 1; l < u->meshCount; ++l) {
                // Each coarser level must have strictly fewer faces in its first submesh. Levels
                // of 1200, 600 and 300 faces pass, but two equal levels fail.
                ASSERT_TRUE(u->meshes[l] && u->meshes[l]->m_SubMeshCount > 0) << p << " level " << l;
                EXPECT_LT(u->meshes[l]->m_SubMeshes[0]->faceCount, u->meshes[l - 1]->m_SubMeshes[0]->faceCount) << p;
            }
            // The bool adds 1 for a ship with two or more levels.
            farShips += u->meshCount > 1;
        }
        // Stations are picked by kind, not path, so a unit outside the Station folder can also be
        // held to the radius rule.
        if (IsStationKindValue(u->kind)) {
            EXPECT_GE(u->boundsRadius, 300.0f) << p;
        }
        // Release frees what Load built, before the object itself is deleted.
        u->Release();
        delete u;
    }
    EXPECT_GE(farShips, 40) << "the twenty generated fighters and their human-flown variants";
}

TEST_P(UnitDataSetTest, WeaponsDealDamageAndTheCockpitHasItsPanels)
{
    for (const std::string& p : UnitPaths()) {
        CUnit* u = new CUnit();
        ASSERT_EQ(u->Load(p.c_str(), -1), 1) << p;
        // Only items of the three weapon kinds are checked, and any other item may have zero
        // damage.
        for (int i = 0; i < u->itemCount; ++i) {
            const CItem* it = u->items[i];
            const bool weapon = it->kind == GTYPE_LASER_WEAPON || it->kind == GTYPE_ROCKT_WEAPON ||
                                it->kind == GTYPE_MISSL_WEAPON;
            if (weapon) {
                EXPECT_GT(it->bulletDamage, 0.0f) << it->filePath;
            }
        }
        u->Release();
        delete u;
    }

    // The cockpit is loaded by its fixed path and must expose each panel and screen the Find
    // methods look up.
    CUnit* cockpit = new CUnit();
    ASSERT_EQ(cockpit->Load("Data/Space/Ship/Cockpit/01/Cockpit.obj", -1), 1);
    EXPECT_NE(cockpit->FindCockpit(), nullptr);
    EXPECT_NE(cockpit->FindCockpitRadar(), nullptr);
    EXPECT_NE(cockpit->FindCockpitScreen1(), nullptr);
    EXPECT_NE(cockpit->FindCockpitScreen2(), nullptr);
    EXPECT_NE(cockpit->FindCockpitScreen3(), nullptr);
    const CAttachedEffect* panel = cockpit->FindCockpitPanel3();
    ASSERT_NE(panel, nullptr);
    ASSERT_GT(panel->meshCount, 0);
    // More than one submesh means the panel has frames to animate.
    EXPECT_GT(panel->meshes[0]->m_SubMeshCount, 1);  // it slides open frame by frame
    std::vector<std::string> missing;
    EXPECT_TRUE(unitcheck::CheckUnit("Data/Space/Ship/Cockpit/01/Cockpit.obj", &missing));
    for (const std::string& m : missing) ADD_FAILURE() << "missing " << m;
    cockpit->Release();
    delete cockpit;
}

// Which attached parts each class of object carries, so that every kind the world draws
// reaches a player: a class is the descriptions a path test picks; each must carry every
// kind of its row (and never the kinds it must not).
TEST_P(UnitDataSetTest, EachClassOfObjectCarriesItsParts)
{
    // True when any non-null item is a cargo system, which is what separates transports from
    // fighters.
    auto hasCargo = [](const CUnit& u) {
        for (int i = 0; i < u.itemCount; ++i)
            if (u.items[i] && u.items[i]->kind == GTYPE_CARGOSYSTEM) return true;
        return false;
    };
    // Builds a member test that matches any path starting with the folder prefix; rfind at
    // position 0 checks only the start.
    auto under = [](const char* folder) { return [folder](const std::string& p, const CUnit&) { return p.rfind(folder, 0) == 0; }; };
    // One row per class of object. The world it loads in, a predicate that picks its members, the
    // kinds every member must carry and the kinds none may carry.
    const struct Row {
        const char* name;
        int world;
        std::function<bool(const std::string&, const CUnit&)> member;
        std::vector<int> carries, never;
    } rows[] = {
        {"trade stations", 1, [](const std::string& p, const CUnit& u) { return p.find("/Station/Base") != std::string::npos && u.kind == GTYPE_SP_STATION; },
         {GEFFECT_GATEBAY, GEFFECT_GATEDOOR, GEFFECT_OBJECTLIGHT1, GEFFECT_LIGHTSOURCE, GEFFECT_SELFILLUM_FLAT,
          GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART, GEFFECT_SIGNBOARD, GEFFECT_OBJECTLIGHT3}, {}},
        {"the ore mine", 1, under("Data/Space/Ship/Mine"), {GEFFECT_GATEBAY, GTYPE_SP_ASTEROID}, {}},
        {"the alien station", 1, under("Data/Space/Station/Leaf"), {GEFFECT_GATEBAY, GEFFECT_OBJECTLIGHT2}, {}},
        {"transports", 1, [&](const std::string& p, const CUnit& u) { return p.find("/Ship/") != std::string::npos && u.kind != GTYPE_SP_STATION && hasCargo(u); },
         {GEFFECT_ENGINEFLAME, GEFFECT_ENGINEGALO, GEFFECT_ENGINETRAIL, GEFFECT_HAIRSPRING}, {}},
        {"fighters", 1, [&](const std::string& p, const CUnit& u) { return p.find("/Ship/") != std::string::npos && IsShipKindValue(u.kind) && !hasCargo(u) && u.kind != GTYPE_SP_LEAFSHIP; },
         {GEFFECT_ENGINEFLAME, GEFFECT_ENGINEGALO, GEFFECT_ENGINETRAIL}, {GEFFECT_HAIRSPRING}},
        {"the cockpit", 1, under("Data/Space/Ship/Cockpit/"),
         {GEFFECT_COCKPIT, GEFFECT_COCKPIT_RADAR, GEFFECT_COCKPIT_PANEL1, GEFFECT_COCKPIT_PANEL2, GEFFECT_COCKPIT_PANEL3,
          GEFFECT_COCKPIT_SCREEN1, GEFFECT_COCKPIT_SCREEN2, GEFFECT_COCKPIT_SCREEN3}, {}},
        {"people", 0, [](const std::string&, const CUnit& u) { return u.objectClass == GCLASS_CHARACTER_HERO || u.objectClass == GCLASS_CHARACTER_NPC; },
         {GEFFECT_OBJECTSHADOW}, {}},
        {"shuttles", 0, under("Data/Planet/Vehicles/"), {GEFFECT_OBJECTSHADOW}, {}},
        {"the far asteroid field", 1, [](const std::string&, const CUnit& u) { return u.kind == GEFFECT_ASTEROIDS_FIELD; },
         {GEFFECT_ASTEROIDS_FIELD}, {}},
    };
    // The cockpit is appended to the space list so the cockpit row has a member.
    std::vector<std::string> space = UnitPaths(), planet;
    space.push_back("Data/Space/Ship/Cockpit/01/Cockpit.obj");
    if (GetParam()) {
        for (uint32_t i = 0; g_ArchiveEntries[0] && i < g_ArchiveEntryCounts[0]; ++i) {
            const std::string n = g_ArchiveEntries[0][i].name;
            // Any .obj under Data/Planet is taken; the size check keeps compare within range for
            // names shorter than the suffix.
            if (n.rfind("Data/Planet/", 0) == 0 && n.size() > 4 && n.compare(n.size() - 4, 4, ".obj") == 0) planet.push_back(n);
        }
    } else {
        for (const auto& e : std::filesystem::recursive_directory_iterator("Data/Planet"))
            if (e.is_regular_file() && e.path().extension() == ".obj") planet.push_back(e.path().generic_string());
    }
    // Counts members per row, keyed by the row's address; carried gathers every attached kind seen
    // in either world.
    std::map<const Row*, int> members;
    std::set<int> carried;
    // Space is loaded first and then the planet world, and the index is set before each load so
    // the loader works in that world.
    for (int world : {1, 0}) {
        g_WorldIndex = world;
        for (const std::string& p : world ? space : planet) {
            CUnit* u = new CUnit();
            ASSERT_EQ(u->Load(p.c_str(), -1), 1) << p;
            // Recorded for every unit, whether or not any row claims it.
            for (int i = 0; i < u->effectCount; ++i) carried.insert(u->effects[i]->kind);
            for (const Row& r : rows) {
                // Rows of the other world are skipped. A unit may belong to several rows and then
                // meets all of their rules.
                if (r.world != world || !r.member(p, *u)) continue;
                ++members[&r];
                for (int k : r.carries) EXPECT_NE(u->FindEffectOfKind(k), nullptr) << r.name << ": " << p << " lacks " << k;
                for (int k : r.never) EXPECT_EQ(u->FindEffectOfKind(k), nullptr) << r.name << ": " << p << " has " << k;
            }
            // What each part needs of its parent's model to be seen at all.
            const CMesh* model = u->meshCount > 0 ? u->meshes[0] : nullptr;
            for (int i = 0; i < u->effectCount; ++i) {
                const CAttachedEffect& e = *u->effects[i];
                const CMesh* own = e.meshCount > 0 ? e.meshes[0] : nullptr;
                if (e.kind == GEFFECT_OBJECTSHADOW) {
                    // The parent's own model, lit-vertex so that the shadow's strength reaches it.
                    ASSERT_TRUE(own && model) << p;
                    EXPECT_STREQ(own->m_Name, model->m_Name) << p;
                    EXPECT_EQ(own->m_VertexType, D3D_LVERTEX) << p;
                }
                if (e.kind == GEFFECT_HAIRSPRING) {
                    EXPECT_GE(model->m_PointCount[MESH_POINTS_SECOND], 1) << p;
                    EXPECT_GT(own->m_SubMeshCount, 1) << p << ": the rotor turns frame by frame";
                }
                if (e.kind == GEFFECT_ASTEROIDS_FIELD) {
                    // Its sprites: a square and a blended picture of rocks.
                    ASSERT_TRUE(own) << p << ": the far field has no sprite to draw";
                    EXPECT_GT(own->m_SphereRadius, 0.0f) << p;
                    ASSERT_GE(e.textureCount, 1.0f) << p;
                    // A texture name containing ".bmp" fails, since the far field must be drawn
                    // opaque.
                    EXPECT_EQ(std::string(e.textureNames[0]).find(".bmp"), std::string::npos) << p << ": drawn opaque";
                }
                if (e.kind == GEFFECT_OBJECTLIGHT2) {
                    EXPECT_GE(model->m_PointCount[MESH_POINTS_LIGHT2], 1) << p;
                }
                // Only stations are held to this rule; other units may have a single texture on
                // this part.
                if (e.kind == GEFFECT_SELFILLUM_PART && IsStationKindValue(u->kind)) {
                    EXPECT_GE(e.textureCount, 2.0f) << p << ": the lights run";
                }
            }
            // The alien craft pulse: a second texture over the first.
            if (u->kind == GTYPE_SP_LEAFSHIP || u->kind == GTYPE_SP_LEAFSTATION) {
                EXPECT_GE(u->textureCount, 2.0f) << p;
            }
            u->Release();
            delete u;
        }
    }
    // Goes back to the world SetUp chose, so TearDown sees the same state it expects.
    g_WorldIndex = 1;
    // map::operator[] yields 0 for a row that matched nothing, which fails here.
    for (const Row& r : rows) EXPECT_GT(members[&r], 0) << r.name << ": none in the data set";
    // Each listed kind must appear on at least one loaded object in either world.
    for (int k : {GEFFECT_OBJECTSHADOW, GEFFECT_OBJECTLIGHT1, GEFFECT_OBJECTLIGHT2, GEFFECT_OBJECTLIGHT3, GEFFECT_SELFILLUM_FLAT,
                  GEFFECT_SELFILLUM_PART, GEFFECT_ADDITION_PART, GEFFECT_SIGNBOARD, GEFFECT_HAIRSPRING, GEFFECT_COCKPIT_PANEL1,
                  GEFFECT_COCKPIT_PANEL2, GTYPE_SP_ASTEROID, GEFFECT_ASTEROIDS_FIELD})
        EXPECT_TRUE(carried.count(k)) << "no object carries kind " << k;
}

TEST_P(UnitDataSetTest, PilotFoldersInBothLanguages)
{
    std::vector<std::string> missing;
    // Every folder's missing files are gathered first, then reported one failure each.
    for (const std::string& f : unitcheck::PilotFolders()) unitcheck::CheckPilotFolder(f, &missing);
    for (const std::string& m : missing) ADD_FAILURE() << "missing " << m;

    // Both language settings are tried, so each folder's dialogs must load in either language.
    for (int lang = 0; lang <= 1; ++lang) {
        g_Settings.language = lang;
        for (const std::string& f : unitcheck::PilotFolders()) {
            CUnit* u = new CUnit();
            // The kind is set before the pilot loads, so loading sees an NPC ship.
            u->kind = GTYPE_SP_NPCSHIP;
            u->pilot.Load(u, f.c_str());
            EXPECT_GE(u->pilot.side, 0) << f;
            // Folders that must hold a dialog are chosen by name. "Human/Hero station" must start
            // the path, while "Human/Station" must match exactly.
            bool talks = f.find("Neutral") != std::string::npos || f.find("Pirates") != std::string::npos ||
                         f.find("Mercenaries") != std::string::npos || f.find("Human/Hero station") == 0 || f == "Human/Station" ||
                         f.find("Quest") != std::string::npos;
            if (talks) {
                // More than three lines are needed, so a stub dialog fails.
                EXPECT_GT(u->radioDialog.lineCount, 3u) << f;
            }
            if (f.find("Pirates") != std::string::npos) {
                EXPECT_EQ(u->pilot.side, 2) << f;
                EXPECT_NE(u->radioDialog.TakeLine(TEXTLINE_END_DIALOG_REJECT_COMM), nullptr) << f;
            }
            // "Hero" also matches the hero station folders, so they too must be on side 1.
            if (f.find("Mercenaries") != std::string::npos || f.find("Hero") != std::string::npos) {
                EXPECT_EQ(u->pilot.side, 1) << f;
            }
            u->Release();
            delete u;
        }
    }
}

// Archives run first, then loose files, and the name generator labels each instance by its source.
INSTANTIATE_TEST_SUITE_P(Sources, UnitDataSetTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param ? "Archives" : "Loose"; });

} // namespace
