// The built game directory for a benchmark: current directory, settings, archives and a
// null device while it lives; everything restored when it goes.
#pragma once
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "files/file_manager.h"
#include "locations/location_director.h"
#include "platform/gfx/null_device.h"
#include "render/d3d_render.h"
#include "world/game_clock.h"
#include "world/object_list.h"
#include "world/objects/unit.h"
#include "world/world.h"

class BenchGameDir {
public:
    // Skips the benchmark (ok() false) when the data set is not built.
    BenchGameDir(benchmark::State& state, int cutScenes, unsigned width = 800, unsigned height = 600)
    {
        const std::string dir = KORVANE_GAME_DIR;
        if (!std::filesystem::exists(dir + "/Data/Locations.hdr")) {
            state.SkipWithError("the data set is not built");
            return;
        }
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        g_Settings.debugOut = 0;
        g_Settings.audio = 0;
        g_Settings.cutScenes = cutScenes;
        g_Settings.useFileManager = 1;
        CFileManager::Init();
        D3DPRESENT_PARAMETERS p;
        p.BackBufferWidth = width;
        p.BackBufferHeight = height;
        p.Windowed = 1;
        device_ = new NullGfxDevice(p);
        g_D3DRender.device = device_;
        g_TextureErrorMessages = 0;
    }
    ~BenchGameDir()
    {
        if (!device_) return;
        g_D3DRender.device = nullptr;
        device_->Release();
        CFileManager::Release();
        std::filesystem::current_path(old_);
    }
    BenchGameDir(const BenchGameDir&) = delete;
    BenchGameDir& operator=(const BenchGameDir&) = delete;
    bool ok() const { return device_ != nullptr; }

private:
    std::filesystem::path old_;
    NullGfxDevice* device_ = nullptr;
};

// A campaign sector's space world, emptied, its clock running, with only the sky in it.
inline void StartSpaceFight()
{
    g_GameMode = 1;
    g_LocationDirector.locationId = 1;
    g_WorldIndex = 1;
    g_LocationKind = 1;
    g_World.ResetForLocation();
    g_GameClock.Reset();
    g_GameClock.gameTime = 100000.0;
    CUnit* sky = new CUnit();
    sky->objectClass = GCLASS_SPACE_SKY;
    sky->kind = GTYPE_STATIC;
    CObjectList::Add(sky);
}

// A fighter of side 0 or 2 (i odd or even) that never dies, so that the fight goes on; null
// (the benchmark skipped) when the data set lacks it.
inline CUnit* AddFighter(benchmark::State& state, int i, const Vec3& at)
{
    CUnit* u = new CUnit();
    if (!u->Load("Data/Space/Ship/Eagle.M1/Main.obj", -1)) {
        state.SkipWithError("Eagle.M1 cannot be loaded");
        delete u;
        return nullptr;
    }
    u->pilot.side = i % 2 ? 0 : 2;
    u->pilot.skill = u->pilot.skill2 = 0.8f;
    u->hull = u->hullMax = 1e9f;
    u->position = at;
    u->UpdateTransform();
    CObjectList::Add(u);
    return u;
}

// Units from `first` on attack each other in pairs.
inline void PairUpFighters(int first)
{
    const int n = CObjectList::Count();
    for (int i = first; i + 1 < n; i += 2) {
        CUnit* a = CObjectList::units[1][i];
        CUnit* b = CObjectList::units[1][i + 1];
        a->SetOrder(ACTION_ATTACK, b, nullptr, 0);
        b->SetOrder(ACTION_ATTACK, a, nullptr, 0);
    }
}

// One frame of the space world's objects.
inline void UpdateSpaceFrame(double frameMs)
{
    g_GameClock.gameTime += frameMs;
    g_GameClock.frameSeconds = float(frameMs * 0.001);
    CObjectList::UpdateAll();
}
