#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/crt/rand.h"
#include "platform/win/window.h"
#include "render/camera.h"
#include "render/mesh.h"
#include "world/object_list.h"
#include "world/objects/attached_effect.h"
#include "world/objects/unit.h"
#include "world/flight_test_util.h"
#include "world/unit_test_util.h"
#include "dataset_util.h"

namespace {

constexpr float kDt = 0.05f;

class FlightTest : public FlightFixture {
protected:
    void TearDown() override
    {
        ClearMessageQueue();  // the flight step recentres the pointer
        FlightFixture::TearDown();
    }
    // One frame of the given length for one unit.
    static void Frame(CUnit& u, float seconds)
    {
        Advance(seconds * 1000.0);
        u.UpdateSpace();
    }
    CUnit a, b;
};

float RowLength(const Matrix& m, int r) { return std::sqrt(m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2]); }

TEST_F(FlightTest, SpeedLawRampsByManoeuvringAndSkill)
{
    MakeShip(a, GTYPE_SP_NPCSHIP, Vec3(), 100.0f, 2.0f);
    a.pilot.skill2 = 0.0f;  // f = 0.75: top speed 75, 1.875 per 0.05 s
    a.speedPercent = 100.0f;
    for (int i = 0; i < 10; ++i) a.UpdateSpeed(kDt);
    EXPECT_NEAR(a.speed, 18.75f, 1e-4f);
    EXPECT_NEAR(a.spinState.z, 18.75f * kDt, 1e-5f);
    for (int i = 0; i < 40; ++i) a.UpdateSpeed(kDt);
    EXPECT_FLOAT_EQ(a.speed, 75.0f);
    a.speedPercent = 20.0f;  // down to 15
    for (int i = 0; i < 10; ++i) a.UpdateSpeed(kDt);
    EXPECT_NEAR(a.speed, 56.25f, 1e-4f);
    for (int i = 0; i < 40; ++i) a.UpdateSpeed(kDt);
    EXPECT_FLOAT_EQ(a.speed, 15.0f);

    // The player flies at the full engine value and accelerates at f = 1.
    g_PlayerObject = &b;
    MakeShip(b, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    b.speedPercent = 100.0f;
    for (int i = 0; i < 10; ++i) b.UpdateSpeed(kDt);
    EXPECT_NEAR(b.speed, 25.0f, 1e-4f);

    // No manoeuvring value: no acceleration rather than a division by zero.
    b.manoeuvring = 0.0f;
    b.UpdateSpeed(kDt);
    EXPECT_NEAR(b.speed, 25.0f, 1e-4f);
}

TEST_F(FlightTest, MoveAddsVelocityImpulseAndFlightRecord)
{
    MakeShip(a, GTYPE_SP_NPCSHIP, Vec3(0, 0, 0), 100.0f, 2.0f);
    a.pilot.skill2 = 1.0f;  // f = 1
    a.speed = 40.0f;
    a.speedPercent = 40.0f;
    a.impulse = Vec3(1, 0, 0);
    a.Move(kDt);
    EXPECT_NEAR(a.position.z, 2.0f, 1e-5f);             // 40 x 0.05
    EXPECT_NEAR(a.position.x, 5.0f, 1e-5f);             // impulse x 0.05 x 100
    EXPECT_NEAR(a.impulse.x, 1.0f / 1.5f, 1e-5f);       // / (1 + 0.05 x 10)
    EXPECT_NEAR(a.statistics.distance, 0.002f, 1e-6f);  // 2 units x 0.001
    a.impulse = Vec3(0.012f, 0, 0);
    a.Move(kDt);
    EXPECT_EQ(a.impulse, Vec3());  // below 0.01 it stops
}

TEST_F(FlightTest, SteeringTurnRatesAndThrottle)
{
    MakeShip(a, GTYPE_SP_NPCSHIP, Vec3(), 100.0f, 2.0f);
    a.pilot.skill2 = 0.0f;  // a = 0.5
    a.cruiseSpeed = 60.0f;
    a.orderType = ACTION_MOVE;
    a.destination = Vec3(100, 0, 100);
    a.SteerToPoint(kDt);
    // yaw = 100 / 141.42 x 0.075; x dt / manoeuvring x a
    EXPECT_NEAR(a.angularStep.y, 100.0f / std::sqrt(20000.0f) * 0.075f * kDt / 2.0f * 0.5f, 1e-7f);
    EXPECT_FLOAT_EQ(a.angularStep.x, 0.0f);
    EXPECT_FLOAT_EQ(a.speedPercent, 60.0f);  // q = 1: the full cruise speed

    a.angularStep = Vec3();
    a.destination = Vec3(0, 200, 100);  // above: nose up (negative pitch), q = 2 halves the speed
    a.SteerToPoint(kDt);
    EXPECT_LT(a.angularStep.x, 0.0f);
    EXPECT_FLOAT_EQ(a.speedPercent, 30.0f);

    a.angularStep = Vec3();
    a.destination = Vec3(-10, 0, -100);  // behind and a little left: full turn left, no throttle
    a.SteerToPoint(kDt);
    EXPECT_NEAR(a.angularStep.y, -0.075f * kDt / 2.0f * 0.5f, 1e-7f);
    EXPECT_FLOAT_EQ(a.speedPercent, 0.0f);

    // Attack and docking fly at the cruise speed whatever the angle.
    a.orderType = ACTION_ATTACK;
    a.SteerToPoint(kDt);
    EXPECT_FLOAT_EQ(a.speedPercent, 60.0f);
}

TEST_F(FlightTest, ShipSteersOntoItsMovePointOverManyFrames)
{
    MakeShip(a, GTYPE_SP_NPCSHIP, Vec3(), 100.0f, 2.0f);
    a.pilot.skill2 = 1.0f;
    a.cruiseSpeed = 50.0f;
    const Vec3 goal(3000, 1500, 2000);
    a.manualControl = 0;
    ASSERT_EQ(a.SetOrder(ACTION_MOVE, &goal, nullptr, 0), 1);
    // The turn overshoots a little and settles: a damped swing onto the point.
    float angle = 0.0f, peakAfterFirstPass = 0.0f;
    bool passed = false;
    for (int i = 0; i < 600; ++i) {
        Frame(a, kDt);
        const Vec3 to = Vec3Normalize(goal - a.position);
        angle = std::acos(std::min(1.0f, Vec3Dot(to, Vec3Normalize(Forward(a)))));
        if (angle < 0.1f) passed = true;
        if (passed && angle > peakAfterFirstPass) peakAfterFirstPass = angle;
        if (i == 0) {
            EXPECT_GT(angle, 0.9f);
        }
    }
    EXPECT_TRUE(passed);
    EXPECT_LT(peakAfterFirstPass, 0.3f);
    EXPECT_LT(angle, 0.01f);
    EXPECT_FLOAT_EQ(a.speed, 50.0f);
    EXPECT_LT(Vec3Length(goal - a.position), Vec3Length(goal) - 1000.0f);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(a.worldMatrix, r), 1.0f, 1e-4f);
}

TEST_F(FlightTest, LongTurningStaysOrthonormal)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    a.orderType = ACTION_TRANSPORT;  // a hero order with no handler: the tail alone runs
    for (int i = 0; i < 20000; ++i) {
        a.angularStep = Vec3(0.013f, 0.021f, -0.017f);
        Frame(a, 0.01f);
    }
    const Matrix& m = a.worldMatrix;
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(m, r), 1.0f, 1e-4f);
    auto dot = [&](int r1, int r2) {
        return m.m[r1][0] * m.m[r2][0] + m.m[r1][1] * m.m[r2][1] + m.m[r1][2] * m.m[r2][2];
    };
    EXPECT_NEAR(dot(0, 1), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(1, 2), 0.0f, 1e-4f);
    EXPECT_NEAR(dot(0, 2), 0.0f, 1e-4f);
}

TEST_F(FlightTest, DampingDividesTheTurnAndStaysADecayForLongFrames)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    a.orderType = ACTION_TRANSPORT;
    a.angularStep = Vec3(0, 0.01f, 0);
    Frame(a, kDt);
    EXPECT_NEAR(a.angularStep.y, 0.01f / ((0.1f - kDt * 0.5f) / 2.0f + 1.0f), 1e-7f);

    // A unit left alone for two seconds catches up in one step; its turn still decays.
    a.angularStep = Vec3(0, 0.01f, 0);
    Frame(a, 2.0f);
    EXPECT_GT(a.angularStep.y, 0.0f);
    EXPECT_LT(a.angularStep.y, 0.01f);

    // A dead unit keeps its tumble.
    a.orderType = ACTION_DEAD;
    a.orderSubState = 1;         // already burning: the dying step leaves the tumble alone
    a.orderVector.z = 100.0f;
    a.angularStep = Vec3(0, 0.01f, 0);
    Frame(a, kDt);
    EXPECT_FLOAT_EQ(a.angularStep.y, 0.01f);
}

TEST_F(FlightTest, FlightStepMouseSensitivityAndDeadZone)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    g_PlayerObject = &a;
    struct Case { int sensitivity; float factor; };
    for (Case c : {Case{50, 1.0f}, Case{0, 0.2f}, Case{100, 3.0f}}) {
        g_Settings.sensitivityMouse = c.sensitivity;
        g_MouseYawInput = g_MousePitchInput = 0.0f;
        g_MouseX = 410.0f;
        g_MouseY = 300.0f;
        a.FlightStep(kDt);
        // input += 10 x 0.05 x 20 x k, then / (1 + 0.05 x 4.5 x 5 / (10 x 10))
        EXPECT_NEAR(g_MouseYawInput, 10.0f * c.factor / (1.0f + kDt * 4.5f * 0.05f), 1e-4f) << c.sensitivity;
    }

    // Inside +-1 no turn comes of it, but the input still decays.
    g_MouseX = 400.0f;
    g_MouseYawInput = 0.9f;
    g_MousePitchInput = -0.9f;
    a.angularStep = Vec3();
    a.FlightStep(kDt);
    EXPECT_EQ(g_YawRate, 0.0f);
    EXPECT_EQ(g_PitchRate, 0.0f);
    EXPECT_NEAR(g_MouseYawInput, 0.9f / (1.0f + kDt * 4.5f * 5.0f), 1e-6f);
    EXPECT_NEAR(g_MousePitchInput, -0.9f / (1.0f + kDt * 4.0f * 5.0f), 1e-6f);
    EXPECT_EQ(a.angularStep, Vec3());

    // A large input saturates at the turn limit; the ship turns by it.
    g_MouseYawInput = 50.0f;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(g_YawRate, 0.075f);
    EXPECT_FLOAT_EQ(g_RollRate, -0.15f);
    EXPECT_NEAR(a.angularStep.y, kDt * 0.075f / 2.0f, 1e-7f);
    EXPECT_EQ(a.angularStep.z, 0.0f);  // rolls only on A or D
}

TEST_F(FlightTest, FlightStepKeysThrottleAndInvert)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    g_PlayerObject = &a;
    g_KeyW = 1;
    g_KeyXToggle = 1;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(a.speedPercent, 3.5f);
    EXPECT_EQ(g_KeyXToggle, 0);
    g_KeyW = 0;
    g_KeyS = 1;
    for (int i = 0; i < 5; ++i) a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(a.speedPercent, 0.0f);
    g_KeyS = 0;

    g_KeyUp = 1;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(g_PitchRate, -0.075f);
    g_Settings.invertMouse = 1;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(g_PitchRate, 0.075f);
    g_KeyUp = 0;

    a.angularStep = Vec3();
    g_KeyA = 1;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(g_RollRate, 0.1875f);
    EXPECT_NEAR(a.angularStep.z, kDt * 0.1875f / 2.0f, 1e-7f);

    // Typing holds the throttle.
    g_KeyA = 0;
    g_TextInputState = 1;
    g_KeyW = 1;
    a.FlightStep(kDt);
    EXPECT_FLOAT_EQ(a.speedPercent, 0.0f);
}

TEST_F(FlightTest, BoundaryStopsOnlyOutwardFlightAndTurnsBack)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(0, 0, 12000), 100.0f, 2.0f);
    g_PlayerObject = &a;
    a.speedPercent = 80.0f;
    a.FlightStep(kDt);
    EXPECT_EQ(a.speedPercent, 0.0f);

    // Facing the centre: free to fly.
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(0, 0, -12000), 100.0f, 2.0f);
    a.speedPercent = 80.0f;
    a.FlightStep(kDt);
    EXPECT_EQ(a.speedPercent, 80.0f);

    // Flying out with the centre to the right and below: the ship turns right and pitches down.
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(-12000, 6000, 0), 100.0f, 2.0f);
    a.angularStep = Vec3();
    a.FlightStep(kDt);
    EXPECT_GT(a.angularStep.y, 0.0f);
    EXPECT_GT(a.angularStep.x, 0.0f);
}

TEST_F(FlightTest, HeroStepFliesWithTheMouseAndKeys)
{
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(), 100.0f, 2.0f);
    g_PlayerObject = &a;
    g_KeyW = 1;
    g_KeyRight = 1;
    // Per frame the key adds 0.05 x 0.075 / 2 to the yaw step, the ship turns by the step,
    // then the step is divided by (0.1 - 0.05 x 0.5) / 2 + 1. The ship moves along its
    // heading before the turn of the frame.
    float step = 0.0f, heading = 0.0f, percent = 0.0f, speed = 0.0f, z = 0.0f, x = 0.0f;
    for (int i = 0; i < 20; ++i) {
        Frame(a, kDt);
        percent = std::min(100.0f, percent + kDt * 70.0f);
        speed = std::min(speed + kDt / 2.0f * 100.0f, percent);
        x += std::sin(heading) * speed * kDt;
        z += std::cos(heading) * speed * kDt;
        step += kDt * 0.075f / 2.0f;
        heading += step;
        step /= 1.0375f;
    }
    EXPECT_NEAR(a.speedPercent, percent, 1e-3f);
    EXPECT_NEAR(a.speed, speed, 1e-3f);
    EXPECT_NEAR(std::atan2(Forward(a).x, Forward(a).z), heading, 1e-3f);
    EXPECT_NEAR(a.position.x, x, 0.01f);
    EXPECT_NEAR(a.position.z, z, 0.01f);
    EXPECT_GT(g_YawRate, 0.0f);
}

TEST_F(FlightTest, CollisionChecksAreRationedByDistanceToTheCamera)
{
    CCamera& camera = g_World.cameras[1];
    const Vec3 savedEye = camera.eye;
    camera.eye = Vec3();

    // The player checks every 0.05 s.
    MakeShip(a, GTYPE_SP_HEROSHIP, Vec3(0, 0, 50));
    g_PlayerObject = &a;
    a.collisionInterval = 0.0f;
    Advance(10.0);
    a.Move(0.01f);
    EXPECT_EQ(a.timers[5], g_GameClock.NowMs());
    EXPECT_FLOAT_EQ(a.collisionInterval, 0.05f);
    const uint32_t stamp = a.timers[5];
    Advance(20.0);
    a.Move(0.02f);
    EXPECT_EQ(a.timers[5], stamp);
    g_PlayerObject = nullptr;

    // Others: the interval grows with the distance, 0.75 s per 1000 units.
    MakeShip(b, GTYPE_SP_NPCSHIP, Vec3(0, 0, 500));
    b.collisionInterval = 0.0f;
    Advance(10.0);
    b.Move(0.0f);
    EXPECT_EQ(b.timers[5], g_GameClock.NowMs());
    EXPECT_NEAR(b.collisionInterval, 0.375f, 1e-4f);

    // Beyond 1000 units, or while the world is not the one shown: no test, 0.75 s.
    MakeShip(b, GTYPE_SP_NPCSHIP, Vec3(0, 0, 2000));
    b.collisionInterval = 0.0f;
    Advance(10.0);
    b.Move(0.0f);
    EXPECT_FLOAT_EQ(b.collisionInterval, 0.75f);
    MakeShip(b, GTYPE_SP_NPCSHIP, Vec3(0, 0, 100));
    b.collisionInterval = 0.0f;
    g_LocationKind = 2;
    Advance(10.0);
    b.Move(0.0f);
    EXPECT_FLOAT_EQ(b.collisionInterval, 0.75f);
    g_LocationKind = 1;

    // Another player's craft in a network game is never tested here.
    MakeShip(b, GTYPE_SP_NPCSHIP, Vec3(0, 0, 100));
    b.pilot.side = 2;
    b.collisionInterval = 0.0f;
    const uint32_t before = b.timers[5];
    g_GameMode = 2;
    Advance(10.0);
    b.Move(0.0f);
    EXPECT_FLOAT_EQ(b.collisionInterval, 0.75f);
    EXPECT_EQ(b.timers[5], before);
    camera.eye = savedEye;
}

TEST_F(FlightTest, DistantBodiesAreDrawnAtTheViewDistance)
{
    MakeShip(a, GTYPE_SP_ASTEROID, Vec3(0, 0, 10000));
    a.objectClass = GCLASS_SPACE_OBJECT;
    CCamera& camera = g_World.cameras[1];
    const Vec3 savedEye = camera.eye;
    camera.eye = Vec3(0, 0, 2000);
    Frame(a, kDt);
    EXPECT_NEAR(a.drawPosition.z, 2000.0f + g_ViewDistance, 1e-2f);
    EXPECT_NEAR(a.scale2.x, g_ViewDistance / 8000.0f, 1e-6f);
    camera.eye = Vec3(0, 0, 9000);
    Frame(a, kDt);
    EXPECT_EQ(a.drawPosition, a.position);
    EXPECT_EQ(a.scale2, Vec3(1, 1, 1));
    camera.eye = savedEye;
}

TEST_F(FlightTest, AlienAnimationNeverPassesTheLastFrame)
{
    MakeShip(a, GTYPE_SP_NPCSHIP, Vec3(), 100.0f, 2.0f);
    a.pilot.side = 3;
    a.orderType = ACTION_TRANSPORT;  // AI handler: minimal, keeps still
    for (int i = 0; i < 50; ++i) {
        Frame(a, 0.037f);
        EXPECT_EQ(a.currentFrame, 0u);  // no mesh: no frames to run through
        EXPECT_GE(a.scale2.y, 0.7f);
        EXPECT_LE(a.scale2.y, 1.1f);
    }
}

// Two ships with real meshes in the space world's list.
class CollisionTest : public UnitFilesTest {
protected:
    void SetUp() override
    {
        UnitFilesTest::SetUp();
        savedCount_ = CObjectList::unitCount[1];
        savedPlayer_ = g_PlayerObject;
        g_GameClock.gameTime = 100000.0;
        for (CUnit* u : {&a, &b}) {
            u->objectClass = GCLASS_SPACE_SHIP;
            u->kind = GTYPE_SP_NPCSHIP;
            u->AddMesh("Data/T/Ship.msh", 0);
            u->UpdateBounds();
            u->engineMax = 100.0f;
            u->manoeuvring = 2.0f;
            u->hullMax = u->hull = 100.0f;
            u->worldMatrix = MatrixIdentity();
        }
        CObjectList::units[1][0] = &a;
        CObjectList::units[1][1] = &b;
        CObjectList::unitCount[1] = 2;
    }
    void TearDown() override
    {
        CObjectList::unitCount[1] = savedCount_;
        CObjectList::units[1][0] = CObjectList::units[1][1] = nullptr;
        g_PlayerObject = savedPlayer_;
        a.Release();
        b.Release();
        UnitFilesTest::TearDown();
    }
    static void Place(CUnit& u, const Vec3& p)
    {
        u.position = u.drawPosition = p;
        u.UpdateTransform();
    }
    CUnit a, b;
    uint32_t savedCount_ = 0;
    CUnit* savedPlayer_ = nullptr;
};

TEST_F(CollisionTest, RammingShipsPushApartAndTheRammerSlows)
{
    ASSERT_EQ(a.meshCount, 1);
    const CMesh* mesh = a.meshes[0];
    const float length = mesh->m_BoundMax.z - mesh->m_BoundMin.z;
    ASSERT_GT(length, 0.0f);
    Place(a, Vec3());
    // b sits in the path that a covers this frame.
    Place(b, Vec3(0, 0, mesh->m_BoundMax.z + length * 1.5f - mesh->m_BoundMin.z));
    a.speed = 80.0f;
    a.spinState = Vec3(0, 0, length * 3.0f);
    g_PlayerObject = &a;
    CCamera& camera = g_World.cameras[1];
    camera.shake = Vec3();
    a.Collide(5);

    EXPECT_FLOAT_EQ(a.speed, 40.0f);
    EXPECT_LT(a.impulse.z, -0.5f);
    EXPECT_NEAR(Vec3Length(a.impulse), 1.0f, 1e-4f);
    // Pushed by (2 / 2) x (80 / 100).
    EXPECT_GT(b.impulse.z, 0.0f);
    EXPECT_NEAR(Vec3Length(b.impulse), 0.8f, 1e-4f);
    // The velocity is cut to the distance to the hit.
    EXPECT_GT(a.spinState.z, 0.0f);
    EXPECT_LT(a.spinState.z, length * 3.0f);
    // The player feels it: shake towards the hit, at most 0.2 long.
    EXPECT_GT(camera.shake.z, 0.0f);
    EXPECT_LE(Vec3Length(camera.shake), 0.2f + 1e-6f);

    // Nothing in the way: nothing changes.
    Place(b, Vec3(500, 0, 0));
    a.impulse = Vec3();
    a.speed = 80.0f;
    a.Collide(5);
    EXPECT_FLOAT_EQ(a.speed, 80.0f);
    EXPECT_EQ(a.impulse, Vec3());

    // A ship with collisions switched off passes through.
    Place(b, Vec3(0, 0, mesh->m_BoundMax.z + length * 1.5f - mesh->m_BoundMin.z));
    a.collisionFlag = 0;
    a.Collide(5);
    EXPECT_FLOAT_EQ(a.speed, 80.0f);
}

}  // namespace

// Avoidance leaves out the unit and its target, nothing else: a guard of a target station
// in the way is avoided, and so is a ship just beyond the target.
TEST_F(CollisionTest, AvoidanceLeavesOutItsTargetButNotTheTargetsGuards)
{
    CUnit c;
    c.objectClass = GCLASS_SPACE_SHIP;
    c.kind = GTYPE_SP_NPCSHIP;
    c.AddMesh("Data/T/Ship.msh", 0);
    c.UpdateBounds();
    c.worldMatrix = MatrixIdentity();
    CObjectList::units[1][2] = &c;
    CObjectList::unitCount[1] = 3;
    b.kind = GTYPE_SP_STATION;
    b.guards[0] = &c;
    struct Case {
        const char* what;
        float targetZ, otherZ;
    } cases[] = {{"guard of the target in the way", 200.0f, 100.0f}, {"ship beyond the target", 100.0f, 200.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Place(a, Vec3());
        Place(b, Vec3(0, 0, k.targetZ));
        Place(c, Vec3(0, 0, k.otherZ));
        a.orderType = ACTION_DOCKING;
        a.target = &b;
        a.collisionFlag = 1;
        a.destination = Vec3(0, 0, 400);
        a.AvoidObstacles();
        // The way leads round the other ship: sideways of it, never straight on.
        EXPECT_GT(std::fabs(a.destination.x) + std::fabs(a.destination.y), a.boundsRadius) << a.destination.z;
    }
    b.guards[0] = nullptr;
    CObjectList::units[1][2] = nullptr;
    c.Release();
}

// The trade station of the data set as the first space intro places it, its gate towards -z,
// and a ship of the data set flown at it, 16 ms a frame, the camera at the ship.
namespace {
class StationFlight : public testutil::DataSetTest {
protected:
    StationFlight() : DataSetTest("Data/Objects.hdr", true) {}
    void TearDown() override
    {
        g_KeyW = g_KeyUp = g_KeyDown = g_KeyLeft = g_KeyRight = 0;
        CObjectList::DestroyAll();
        g_PlayerObject = nullptr;
        g_WorldIndex = world_, g_LocationKind = kind_, g_PendingLocationKind = -1;
        DataSetTest::TearDown();
    }
    const int world_ = g_WorldIndex, kind_ = g_LocationKind;
    CUnit* station = nullptr;
    // The trade station unless another body is named: that one stands unturned at bodyAt.
    CUnit* Start(const char* shipFile, const Vec3& at, bool player, const char* body = nullptr,
                 const Vec3& bodyAt = Vec3())
    {
        CObjectList::DestroyAll();
        g_WorldIndex = g_LocationKind = 1;
        g_Settings.cutScenes = 0;  // no scene script of an earlier test's location
        g_GameClock.Reset();
        g_GameClock.gameTime = 100000.0;
        GameSrand(2);  // each flight from the same draws, whatever the rows before it did
        CUnit* units[3] = {new CUnit(), station = new CUnit(), new CUnit()};
        units[0]->objectClass = GCLASS_SPACE_SKY;
        EXPECT_EQ(station->Load(body ? body : "Data/Space/Station/Base 01/Main.obj", 50), 1);
        EXPECT_EQ(units[2]->Load(shipFile, 20), 1);
        units[2]->position = at;
        units[2]->UpdateParts();
        station->position = body ? bodyAt : Vec3(0, 300, 3000);
        station->UpdateParts();
        if (!body) station->worldMatrix = MatrixRotationY(3.14159265f) * MatrixTranslation(0, 300, 3000);
        station->drawMatrix = station->worldMatrix;
        station->pilot.side = 1;
        for (CUnit* u : units) EXPECT_TRUE(CObjectList::Add(u));
        g_PlayerObject = player ? units[2] : nullptr;
        units[2]->manualControl = player;
        g_MouseYawInput = g_MousePitchInput = 0.0f;
        return units[2];
    }
    void FlyInAndDock(const Vec3& from, bool gateOnly);
    // True when this frame's move of the ship's centre crossed the station's hull. Other
    // ships test only near the camera: it is at the ship unless given.
    bool Frame(CUnit* ship, double ms = 16.0, const Vec3* camera = nullptr)
    {
        g_MouseX = 400.0f, g_MouseY = 300.0f;
        g_GameClock.gameTime += ms;
        g_World.cameras[1].eye = camera ? *camera : ship->position;
        Vec3 move[2] = {ship->position, Vec3()}, hit;
        CObjectList::UpdateAll();
        move[1] = ship->position;
        return station->IntersectRays(move, 0, &hit, 0.0f);
    }
    // Inside: the hull (or its hit box) lies every way out of the point.
    bool Inside(const Vec3& p)
    {
        for (int i = 0; i < 27; ++i) {
            const Vec3 d(float(i % 3) - 1.0f, float(i / 3 % 3) - 1.0f, float(i / 9) - 1.0f);
            const Vec3 ray[2] = {p, p + Vec3Normalize(d) * 3000.0f};
            Vec3 at;
            if (i != 13 && !station->IntersectRays(ray, 0, &at, 0.0f)) return false;
        }
        return true;
    }
};

// The player's ship on full or part throttle (the W key held until then) and a pirate
// attacking the station may bounce off the hull and slide along it, never cross it or have
// its centre inside it, and what stops them is the hull as drawn: the gate, the hub beside
// and above it, a module of the ring, the dish of a connector. At a player's frame times,
// from close in front and from the first intro's hand-over point (0, 0, 500), and with the
// camera far from the pirate, where only the hull itself stops it.
TEST_P(StationFlight, ShipsFlownAtTheStationStopAtItsHull)
{
    const Vec3 handOver(0, 0, 500), gate(0, 300, 2810);
    const struct {
        bool player;
        Vec3 from, aim;      // aim: where the ship heads at the start
        double ms;
        int hitch;           // every this many frames one of 100 ms
        float throttle;
        bool cameraAway = false;  // at the hand-over point, out of the pirate's collision range
    } rows[] = {
        {true, Vec3(0, 300, 2400), Vec3(0, 300, 3000), 16, 0, 100},
        {true, Vec3(80, 320, 2400), Vec3(80, 320, 3000), 16, 0, 100},
        {true, Vec3(-260, 300, 2400), Vec3(-260, 300, 3000), 16, 0, 100},
        {true, Vec3(-347, 300, 2400), Vec3(-347, 300, 3000), 16, 0, 100},
        {false, Vec3(0, 300, 2400), Vec3(0, 300, 3000), 16, 0, 100},
        {true, handOver, gate, 33, 0, 100},
        {true, handOver, gate + Vec3(0, 80, 0), 33, 0, 100},
        {true, handOver, gate + Vec3(-100, 0, 0), 33, 0, 60},
        {true, handOver, gate + Vec3(0, 80, 0), 50, 0, 100},
        {true, handOver, gate + Vec3(-200, -40, 0), 16, 0, 100},
        {true, handOver, gate + Vec3(-200, 0, 0), 50, 0, 60},
        {true, handOver, gate + Vec3(0, 60, 0), 33, 10, 100},
        {true, handOver, gate + Vec3(40, 40, 0), 100, 0, 100},
        {true, handOver, gate, 100, 0, 100},
        {false, Vec3(-600, 300, 2900), gate, 33, 10, 100},
        {false, Vec3(600, 300, 2700), gate, 50, 0, 100},
        {false, Vec3(-600, 300, 2900), gate, 100, 0, 100},
        {false, handOver, gate, 16, 0, 100, true},
        {false, Vec3(-900, 300, 2000), gate, 33, 10, 100, true},
        {false, handOver, gate + Vec3(0, 80, 0), 50, 0, 100, true},
        {false, Vec3(-600, 300, 2900), gate, 100, 0, 100, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "player " << r.player << " from " << r.from.x << " " << r.from.y << " "
                                        << r.from.z << " at " << r.aim.x << " " << r.aim.y << ", " << r.ms << " ms");
        CUnit* ship = Start(r.player ? "Data/Space/Ship/Pegas.M1/Main_H.obj" : "Data/Space/Ship/Eagle.M2/Main.obj",
                            r.from, r.player);
        ship->SetLookAt(r.from, r.aim, Vec3(0, 1, 0));
        ship->UpdateTransform();
        if (!r.player) ship->pilot.side = 2, ship->SetOrder(ACTION_ATTACK, station, nullptr, 0);
        int crossed = -1, inside = -1, eyeInside = -1, contact = -1, touch = -1;
        const Vec3 cockpit = ship->meshes[0]->m_Points[MESH_POINTS_COCKPIT][0];
        bool drawn = false;
        const int after = int(8000.0 / r.ms);  // frames after the first touch
        for (int f = 0; f < 60000 / r.ms && (contact < 0 || f < contact + after); ++f) {
            g_KeyW = r.player && ship->speedPercent < r.throttle;
            const double ms = r.hitch && f % r.hitch == r.hitch - 1 ? 100.0 : r.ms;
            if (Frame(ship, ms, r.cameraAway ? &handOver : nullptr) && crossed < 0) crossed = f;
            if (inside < 0 && Inside(ship->position)) inside = f;
            // The view from the cockpit stays outside too.
            const Vec3 eye(cockpit.x * ship->scale.x, cockpit.y * ship->scale.y, cockpit.z * ship->scale.z);
            if (r.player && eyeInside < 0 && Inside(Vec3TransformCoord(eye, ship->worldMatrix))) eyeInside = f;
            const Vec3 ahead[2] = {ship->position, Vec3TransformCoord(Vec3(0, 0, 30), ship->worldMatrix)};
            Vec3 at;
            if (touch < 0 && station->IntersectRay(0.0f, ahead, &at)) touch = f;
            if (contact >= 0 || Vec3LengthSq(ship->impulse) == 0.0f) continue;
            // Pushed off the hull as drawn: it lies ahead of a probe of the ship's, or behind the push.
            contact = f;
            for (int i = 0; i < 5 && !drawn; ++i) {
                const Vec3 p = ship->boxPoints[i], from = Vec3TransformCoord(Vec3(p.x, p.y, 0.0f), ship->worldMatrix);
                const Vec3 probe[2] = {from, Vec3TransformCoord(Vec3(p.x, p.y, p.z + 30.0f), ship->worldMatrix)};
                const Vec3 behind[2] = {from, from - Vec3Normalize(ship->impulse) * (30.0f + p.z)};
                drawn = station->IntersectRay(0.0f, probe, &at) || station->IntersectRay(0.0f, behind, &at);
            }
        }
        EXPECT_EQ(crossed, -1) << "through the hull at frame " << crossed;
        EXPECT_EQ(inside, -1) << "inside the hull at frame " << inside;
        EXPECT_EQ(eyeInside, -1) << "the view inside the hull at frame " << eyeInside;
        EXPECT_GE(touch, 0);
        if (r.cameraAway) continue;  // no collision test: the hull holds it
        EXPECT_GE(contact, 0);
        EXPECT_TRUE(drawn);
        // Flown at the closed gate, the player stays before it.
        if (r.player && r.aim == gate) {
            EXPECT_LT(Vec3Length(ship->position - gate), 60.0f);
        }
    }
}

// A player who holds W and steers with the arrow keys at a point on the ore mine's rock, on
// the home station's hull or in the ring of its turning sign board, at 16, 33 and 50 ms a
// frame: neither his ship's centre nor the cockpit's eye ever gets inside what is drawn, nor
// through the board where it is drawn, nor so near either that the picture's near plane cuts
// into it.
TEST_P(StationFlight, PlayersFlownAtTheMinesRockAndTheHomeStationStayOutside)
{
    const char* mine = "Data/Space/Ship/Mine 01/Main.obj";
    const char* home = "Data/Space/Station/Hero 01/Main.obj";
    const struct {
        const char* body;
        Vec3 from, aim;
    } rows[] = {
        {mine, Vec3(0, -330, -700), Vec3(0, -330, 0)},
        {mine, Vec3(-500, -600, -300), Vec3(0, -330, 0)},
        {mine, Vec3(300, -450, -600), Vec3(60, -150, 0)},
        {home, Vec3(0, 0, -1200), Vec3(0, 0, 0)},
        {home, Vec3(-900, 200, -700), Vec3(0, 0, 0)},
        {home, Vec3(700, 600, 900), Vec3(0, 0, 0)},
        {home, Vec3(0, 391, -1200), Vec3(0, 391, 0)},
    };
    CCamera& camera = g_World.cameras[1];
    for (const auto& r : rows)
        for (double ms : {16.0, 33.0, 50.0}) {
            SCOPED_TRACE(testing::Message() << r.body << " from " << r.from.x << " " << r.from.y << " " << r.from.z
                                            << ", " << ms << " ms");
            CUnit* ship = Start("Data/Space/Ship/Pegas.M1/Main_H.obj", r.from, true, r.body);
            ship->SetLookAt(r.from, r.aim, Vec3(0, 1, 0));
            ship->UpdateTransform();
            camera.fov = 1.46121f;  // as a space location sets it up, at 16:9
            camera.Init(r.from, r.aim, 1.7778f * 0.85f, 2.0f, 5000.0f);
            camera.cinematicView = 0;
            // The near plane's corners at the widest screen.
            const float h = std::tan(camera.fov * 0.5f), reach = camera.nearPlane * std::sqrt(1.0f + h * h * (1.0f + camera.aspect * camera.aspect));
            // The sign board as drawn this frame (the station stands near: its draw matrix is the world's).
            CAttachedEffect* board = station->FindEffectOfKind(GEFFECT_SIGNBOARD);
            auto drawnBoard = [&](const Vec3* ray) {
                if (!board) return false;
                const Matrix world = board->worldMatrix;
                board->worldMatrix = board->drawMatrix;
                Vec3 at;
                const bool hit = board->IntersectRay(0.0f, ray, &at);
                board->worldMatrix = world;
                return hit;
            };
            int inside = -1, eyeInside = -1, touch = -1, unseen = -1;
            for (int f = 0; f < 40000 / ms && (touch < 0 || f < touch + int(6000 / ms)); ++f) {
                const Vec3 aim = ship->WorldToLocal(r.aim);
                g_KeyRight = aim.x > aim.z * 0.01f, g_KeyLeft = aim.x < -aim.z * 0.01f;
                g_KeyUp = aim.y > aim.z * 0.01f, g_KeyDown = aim.y < -aim.z * 0.01f;
                g_KeyW = 1;
                Vec3 path[2] = {ship->position, Vec3()};
                Frame(ship, ms);
                CameraInput input;
                camera.UpdateWith(input, g_GameClock.NowMs());
                const Vec3 ahead[2] = {ship->position, Vec3TransformCoord(Vec3(0, 0, 30), ship->worldMatrix)};
                if (touch < 0 && (Vec3Length(ship->impulse) + 0.0f > 0.0f || drawnBoard(ahead))) touch = f;
                path[1] = ship->position;
                if (inside < 0 && (Inside(ship->position) || drawnBoard(path))) inside = f;
                bool near = Inside(camera.eye);
                for (int i = 0; i < 27 && !near; ++i) {
                    const Vec3 d(float(i % 3) - 1.0f, float(i / 3 % 3) - 1.0f, float(i / 9) - 1.0f);
                    const Vec3 ray[2] = {camera.eye, camera.eye + Vec3Normalize(d) * reach};
                    Vec3 at;
                    near = i != 13 && (station->IntersectRays(ray, 0, &at, 0.0f) || drawnBoard(ray));
                }
                if (eyeInside < 0 && near) eyeInside = f;
                if (unseen < 0 && !camera.IsObjectVisible(station)) unseen = f;  // and drawn all the way in
            }
            EXPECT_EQ(inside, -1) << "the centre inside at frame " << inside;
            EXPECT_EQ(eyeInside, -1) << "the eye inside or within " << reach << " at frame " << eyeInside;
            EXPECT_EQ(unseen, -1) << "left undrawn at frame " << unseen;
            EXPECT_GE(touch, 0);
        }
}

// One guarded step at the ore mine (its hub, its ring, its rock and boulders), as a frame moves a
// ship: it stops at the nearest of the parts it meets, the nose's length before it, slides
// along the face with what is left, and a pilot of the game's own is pushed off; a centre
// already inside (a script put it there) leaves freely. Where the hull closes a point in
// only along the axes it is not inside.
TEST_P(StationFlight, AGuardedStepStopsAtTheNearestPartAndSlidesAlongIt)
{
    const struct {
        const char* what;
        bool player;
        Vec3 from, step;
        float along;  // at least this far sideways (x), or -1: the whole step
    } rows[] = {
        {"down at the rock, a boulder under it", true, Vec3(-150, 300, -90), Vec3(0, -700, 0), -500},
        {"glancing off the rock", true, Vec3(0, -330, -260), Vec3(60, 0, 100), 50},
        {"a pirate glancing off the rock", false, Vec3(0, -330, -260), Vec3(60, 0, 100), 50},
        {"out of the rock", false, Vec3(0, -330, -150), Vec3(0, 0, -15), -1},
    };
    g_World.cameras[1].fov = 1.46121f;
    g_World.cameras[1].Init(Vec3(), Vec3(0, 0, 1), 1.7778f * 0.85f, 2.0f, 5000.0f);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        CUnit* ship = Start(r.player ? "Data/Space/Ship/Pegas.M1/Main_H.obj" : "Data/Space/Ship/Eagle.M2/Main.obj", r.from,
                            r.player, "Data/Space/Ship/Mine 01/Main.obj");
        ship->SetLookAt(r.from, r.from + r.step, Vec3(1, 0, 0));
        ship->UpdateTransform();
        ship->position = r.from;
        MoveHeldByHulls(*ship, r.step);
        const Vec3 moved = ship->position - r.from;
        if (r.along == -1.0f) {
            EXPECT_LT(Vec3Length(moved - r.step), 0.01f);
            continue;
        }
        const Vec3 path[2] = {r.from, ship->position};
        Vec3 at;
        EXPECT_FALSE(station->IntersectRays(path, 0, &at, 0.0f)) << "through the hull to " << ship->position.y;
        EXPECT_GE(moved.x, r.along);
        EXPECT_NE(Vec3Length(moved), 0.0f);
        // Pushed away from the face it met, or (the player) left to the collision test.
        if (r.player) EXPECT_EQ(Vec3Length(ship->impulse), 0.0f);
        else EXPECT_LT(Vec3Dot(ship->impulse, r.step), 0.0f);
    }
    EXPECT_TRUE(HullEncloses(*station, Vec3(0, -330, -150)));
    EXPECT_FALSE(HullEncloses(*station, Vec3(-180, -20, 0)));  // under a spoke of the ring, above the rock
}

// A station turned, resized or moved between frames (a scene may do any) holds a ship at its
// hull as it now stands: flown from 60 units off with a long step, and from 20 off with a short one.
TEST_P(StationFlight, AStationTurnedResizedOrMovedBetweenFramesHoldsWhereItNowStands)
{
    const struct {
        float turn, scale, shift, off, step;  // shift: towards the ship
        double ms;
    } rows[] = {{1.5708f, 2.0f, 0, 60, 120, 33}, {0.0f, 0.5f, 0, 20, 25, 16}, {3.1416f, 0.5f, 0, 20, 25, 100}, {0.0f, 1.0f, 100, 60, 120, 50}};
    const Vec3 dir = Vec3Normalize(Vec3(0.1f, 1.0f, 0.05f));  // at its underside
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "turned " << r.turn << ", scaled " << r.scale << ", moved " << r.shift << ", " << r.ms << " ms");
        Vec3 at(0, 300, 3000);
        CUnit* ship = Start("Data/Space/Ship/Eagle.M2/Main.obj", at - dir * 3000.0f, false, "Data/Space/Station/Base 01/Main.obj", at);
        for (int frame = 0; frame < 2; ++frame) {
            if (frame == 1) {
                g_GameClock.gameTime += r.ms;
                at = station->position -= dir * r.shift;
                station->scale = Vec3(r.scale, r.scale, r.scale);
                station->SetLookAt(at, at + Vec3(std::sin(r.turn), 0.0f, std::cos(r.turn)), Vec3(0, 1, 0));
                station->UpdateParts();
            }
            const Vec3 probe[2] = {at - dir * 3000.0f, at};
            Vec3 hull;
            ASSERT_TRUE(station->IntersectRays(probe, 0, &hull, 0.0f));
            const Vec3 from = hull - dir * r.off;
            ship->position = from;
            ship->SetLookAt(from, from + dir, Vec3(0, 1, 0));
            ship->UpdateTransform();
            MoveHeldByHulls(*ship, dir * r.step);
            const Vec3 path[2] = {from, ship->position};
            EXPECT_FALSE(station->IntersectRays(path, 0, &hull, 0.0f)) << "through the hull at frame " << frame;
        }
    }
}

// Landing granted where a player asks for it (three radii out on his way from the intro's
// meeting point), the door opens and the bay lights show the way: a pilot who steers with
// the arrow keys at the middle of the nearest ring of lights ahead is taken over by the bay
// and docks, touching nothing.
void StationFlight::FlyInAndDock(const Vec3& from, bool gateOnly)
{
    const Vec3 asked = Vec3(0, 300, 3000) + Vec3Normalize(from) * 950.0f;
    CUnit* ship = Start("Data/Space/Ship/Pegas.M1/Main_H.obj", asked, true);
    ship->SetLookAt(asked, station->position, Vec3(0, 1, 0));
    ship->UpdateTransform();
    ASSERT_EQ(station->RequestDocking(ship, 0xFFFFFFFFu), 1);
    const CMesh* mesh = station->meshes[0];
    const int lights = mesh->m_PointCount[MESH_POINTS_LIGHT2];  // rings of eight
    ASSERT_GE(lights, 16);
    bool touched = false;
    for (int f = 0; f < 4000 && ship->dockingStage == 100; ++f) {
        Vec3 aim(0, 0, 1e30f);
        for (int ring = 0; ring + 8 <= (gateOnly ? 8 : lights); ring += 8) {
            Vec3 centre;
            for (int i = ring; i < ring + 8; ++i)
                centre += Vec3TransformCoord(mesh->m_Points[MESH_POINTS_LIGHT2][i], station->worldMatrix) * 0.125f;
            const Vec3 l = ship->WorldToLocal(centre);
            if (l.z > 0.0f && l.z < aim.z) aim = l;
        }
        ASSERT_LT(aim.z, 1e30f) << "no light ahead at frame " << f;
        g_KeyRight = aim.x > aim.z * 0.01f, g_KeyLeft = aim.x < -aim.z * 0.01f;
        g_KeyUp = aim.y > aim.z * 0.01f, g_KeyDown = aim.y < -aim.z * 0.01f;
        g_KeyW = gateOnly || ship->speedPercent < 60.0f;
        touched |= Frame(ship) || Vec3LengthSq(ship->impulse) > 0.0f;
    }
    EXPECT_FALSE(touched);
    EXPECT_EQ(ship->dockingStage, 101);
    g_KeyW = g_KeyUp = g_KeyDown = g_KeyLeft = g_KeyRight = 0;
    for (int k = 0; k < 1000 && CObjectList::IndexOf(ship) >= 0; ++k) Frame(ship);
    EXPECT_EQ(CObjectList::FindDockedPlayerShip(), ship);
}

// And one at full throttle at the ring round the gate, from there or from beside the gate.
TEST_P(StationFlight, PilotFlyingAtTheBayLightsDocks)
{
    const std::pair<Vec3, bool> rows[] = {{Vec3(0, -300, -3000), false}, {Vec3(0, -300, -3000), true}, {Vec3(3000, 0, -3000), true}};
    for (const auto& [from, gateOnly] : rows) {
        SCOPED_TRACE(testing::Message() << "from " << from.x << " " << from.z << ", gate only " << gateOnly);
        FlyInAndDock(from, gateOnly);
    }
}

INSTANTIATE_TEST_SUITE_P(Loose, StationFlight, ::testing::Values(0));

}  // namespace
