// Generated models: the unit sphere and the first set of ships, stations, asteroids and skies.
#include <cstdio>
#include <string>
#include "../datagen.h"
#include "mesh_builder.h"
#include "render/mesh.h"
#include "render/mesh_container.h"

namespace {

// ModelFile pairs an output path with the function that builds its model; kModels lists them, and
// the generator and the check both walk that list.
struct ModelFile {
    const char* path;
    meshgen::Model (*make)();
};

// A fixed seed makes each asteroid come out the same on every run; the two asteroids differ only
// by their seed.
meshgen::Model Asteroid01() { return meshgen::MakeAsteroid(0x5eed0001u); }
meshgen::Model Asteroid02() { return meshgen::MakeAsteroid(0x5eed0002u); }
meshgen::Model Station() { return meshgen::MakeStation(); }

// Taking the maker as a template argument yields a plain function that fits the make pointer,
// scaling the built model by kHeroStationScale.
template <meshgen::Model (*Make)()>
meshgen::Model Hero() { return meshgen::Scaled(Make(), meshgen::kHeroStationScale); }

const ModelFile kModels[] = {
    {"Data/Misc/Sphere.msh", meshgen::MakeUnitSphere},
    {"Data/Space/Ship/Eagle.M1/Main.msh", meshgen::MakeFighter},
    {"Data/Space/Station/Base 01/Main.msh", Station},
    {"Data/Space/Station/Base 01/GateBay.msh", meshgen::MakeGateBay},
    {"Data/Space/Station/Base 01/Connect.msh", meshgen::MakeStationConnector},
    {"Data/Space/Station/Base 01/BayLight.msh", meshgen::MakeBayLight},
    {"Data/Space/Station/Hero 01/Main.msh", meshgen::MakeHeroStation},
    {"Data/Space/Station/Hero 01/GateBay.msh", meshgen::MakeHeroGateBay},
    {"Data/Space/Station/Hero 01/Connect.msh", Hero<meshgen::MakeStationConnector>},
    {"Data/Space/Station/Hero 01/BayLight.msh", Hero<meshgen::MakeBayLight>},
    {"Data/Space/Asteroid/Asteroid 01/Main.msh", Asteroid01},
    {"Data/Space/Asteroid/Asteroid 02/Main.msh", Asteroid02},
    {"Data/Space/Sky/Sky 01/Main.msh", meshgen::MakeSky},
};

} // namespace

DATAGEN_GENERATOR(meshes)
{
    // The set.Add results are not inspected, so this generator returns true whatever happens.
    for (const ModelFile& m : kModels) set.Add(m.path, meshgen::Serialize(m.make()));
    return true;
}

DATAGEN_CHECK(meshes)
{
    for (const ModelFile& m : kModels) {
        // A path counts as missing when it fails to load or has no submeshes; ReleaseMesh is
        // called on every pass, whether or not the load succeeded.
        CMesh* mesh = CMeshContainer::LoadMesh(m.path, 0);
        if (!mesh || mesh->m_SubMeshCount == 0) check.Missing(std::string("mesh ") + m.path);
        CMeshContainer::ReleaseMesh(mesh);
    }
}
