// 40 ships fighting round the hero station, the camera beside it, so that every ship tests
// its collisions as often as the game has it: the space world's update with the hull guard
// holding every ship, and the same without it. The guard should cost about what the
// collision test it backs up costs.
#include <benchmark/benchmark.h>

#include "bench_game.h"

#include <cmath>
#include <string>

#include "app/settings.h"
#include "locations/location_director.h"
#include "platform/crt/rand.h"
#include "render/camera.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/space/unit_space.h"
#include "world/world.h"

namespace {

constexpr double kFrameMs = 33.0;
constexpr int kShips = 40;

void BM_FightAtTheHeroStation(benchmark::State& state)
{
    BenchGameDir game(state, 0);
    if (!game.ok()) return;
    StartSpaceFight();
    GameSrand(7);
    CUnit* station = new CUnit();
    if (!station->Load("Data/Space/Station/Hero 01/Main.obj", 1000)) {
        state.SkipWithError("Hero 01 cannot be loaded");
        delete station;
        return;
    }
    station->pilot.side = 1;
    station->UpdateParts();
    CObjectList::Add(station);
    // Pairs of enemies round the station, out to about 400 units from its ring.
    for (int i = 0; i < kShips; ++i) {
        const float a = float(i) * 2.39996f, y = 1.0f - 2.0f * (float(i) + 0.5f) / kShips, r = 650.0f + float(i % 5) * 60.0f;
        const float ring = std::sqrt(1.0f - y * y);
        if (!AddFighter(state, i, Vec3(std::cos(a) * ring, y, std::sin(a) * ring) * r)) break;
    }
    PairUpFighters(2);
    g_HullGuardOn = state.range(0) != 0;
    g_World.cameras[1].SetMatrices(Vec3(0, 0, -900), Vec3(0, 0, 0), Vec3(0, 1, 0));
    for (int f = 0; f < 300; ++f) UpdateSpaceFrame(kFrameMs);
    for (auto _ : state) UpdateSpaceFrame(kFrameMs);
    g_HullGuardOn = true;
    state.SetLabel(std::string(state.range(0) ? "guard on, " : "guard off, ") + std::to_string(CObjectList::Count()) + " units");
    CObjectList::DestroyAll();
}
// The same 3000 frames of the same fight each run, so the rows compare.
BENCHMARK(BM_FightAtTheHeroStation)->Arg(1)->Arg(0)->Iterations(3000)->Repetitions(3)->Unit(benchmark::kMicrosecond);

}  // namespace
