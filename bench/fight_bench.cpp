// The space world's update in a fight with full lists: 1023 ships of the data set, every
// one attacking a hostile neighbour (AI, lead aiming, firing, bullets, hits, collisions
// and effects running), the bullet and effect lists kept full by the fight itself.
// Target: at most 2 ms a frame.
#include <benchmark/benchmark.h>

#include "bench_game.h"

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "files/file_manager.h"
#include "locations/location_director.h"
#include "platform/gfx/null_device.h"
#include "render/camera.h"
#include "render/d3d_render.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

namespace {

constexpr double kFrameMs = 20.0;

void BM_SpaceFightFullLists(benchmark::State& state)
{
    BenchGameDir game(state, 0);
    if (!game.ok()) return;
    StartSpaceFight();
    // Pairs of enemies in a block of 16 x 8 x 8 places, 250 units apart; the camera in the
    // middle, so that the ships near it test their collisions as often as the game has them.
    for (int i = 1; i < kMaxUnits; ++i)
        if (!AddFighter(state, i, Vec3(float(i % 16) * 250.0f, float((i / 16) % 8) * 250.0f, float(i / 128) * 250.0f))) break;
    PairUpFighters(1);
    CCamera& camera = g_World.cameras[1];
    camera.SetMatrices(Vec3(1875, 875, 875), Vec3(1875, 875, 2000), Vec3(0, 1, 0));
    // Warm up until the shots fill the bullet list.
    for (int f = 0; f < 1500; ++f) UpdateSpaceFrame(kFrameMs);
    for (auto _ : state) UpdateSpaceFrame(kFrameMs);
    state.SetLabel(std::to_string(CObjectList::Count()) + " units, " + std::to_string(CObjectList::CountBullets()) +
                   " bullets, " + std::to_string(CObjectList::CountEffects()) + " effects");
    CObjectList::DestroyAll();
}
BENCHMARK(BM_SpaceFightFullLists)->Unit(benchmark::kMillisecond);

}  // namespace
