// The shot check's test of an eye inside a unit, on the hero station of the data set.
#include "campaign/shot_check.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dataset_util.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

class ShotCheckDataSet : public testutil::DataSetTest {
protected:
    ShotCheckDataSet() : DataSetTest("Data/Objects.hdr", true) {}
};

// In space the eye is inside only where the hull closes it in: the station's box also takes
// in the open middle of its ring and the space before its gate, where a docking shot stands.
// In the planet world (rooms, ground) the box alone decides.
TEST_P(ShotCheckDataSet, TheEyeIsInsideAStationOnlyWhereItsHullClosesItIn)
{
    struct Row {
        const char* where;
        Vec3 local;  // in the station's frame
        bool inBox, inside;
    };
    const Row rows[] = {
        {"the hub's centre", {0, 0, 0}, true, true},
        {"a module of the ring", {442, 0, 0}, true, true},
        {"the gate's housing", {0, 0, 300}, true, true},
        {"the ring's open middle, above its plane", {250, 100, 250}, true, false},
        {"the open back, where the transport waits", {0, 60, -400}, true, false},
        {"before the gate", {0, 0, 370}, true, false},
        {"above the hub", {0, 300, 0}, false, false},
    };
    const int savedWorld = g_WorldIndex;
    g_WorldIndex = 1;
    CUnit* s = new CUnit();
    ASSERT_EQ(s->Load("Data/Space/Station/Hero 01/Main.obj", 1000), 1);
    // Turned and placed as a sector places it.
    s->position = Vec3(100, -50, 2000);
    s->worldMatrix = MatrixRotationY(float(M_PI));
    s->worldMatrix.m[3][0] = s->position.x, s->worldMatrix.m[3][1] = s->position.y, s->worldMatrix.m[3][2] = s->position.z;
    s->UpdateParts();
    for (const Row& r : rows) {
        const Vec3 eye = Vec3TransformCoord(r.local, s->worldMatrix);
        g_WorldIndex = 1;
        EXPECT_EQ(ShotCheckEyeInside(*s, eye), r.inside) << "in space, the eye at " << r.where;
        g_WorldIndex = 0;
        EXPECT_EQ(ShotCheckEyeInside(*s, eye), r.inBox) << "in the planet world, the eye at " << r.where;
    }
    g_WorldIndex = 1;
    s->Release();
    delete s;
    g_WorldIndex = savedWorld;
}

INSTANTIATE_TEST_SUITE_P(Loose, ShotCheckDataSet, ::testing::Values(0));

}  // namespace
