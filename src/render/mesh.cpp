/*
 * Reads mesh files into CMesh objects. ParseMeshFile checks a byte buffer against the file layout
 * and copies it into a MeshFileData without touching the renderer. That layout is a header, three
 * counts, frame vertices, face indices, the fixed hit-box block and the point lists. LoadFile
 * reads the named World-archive file and parses it. On success it hands the result to Build, which
 * replaces the earlier contents with one MeshData per frame in the mesh's vertex kind, plus the
 * hit box, point lists and first-frame bounds. Release frees what Build allocates; Build and the
 * destructor both call it.
 */
#include "render/mesh.h"

#include <cstring>
#include <set>
#include <string>
#include "app/settings.h"
#include "files/file_manager.h"
#include "platform/math/bounds.h"
#include "render/object_draw.h"

// Larger files are refused before anything is allocated for them.
static constexpr uint32_t kMaxMeshFileSize = 256u * 1024u * 1024u;

// Unknown kinds give 0, which DrawSubMesh treats as "leave the vertex format as it is".
unsigned MeshFvfForKind(int vertexKind)
{
    switch (vertexKind) {
    case 0: return MESH_FVF_VERTEX;
    case 1: return MESH_FVF_LVERTEX;
    case 2: return MESH_FVF_BUMPVERTEX;
    default: return 0;
    }
}

namespace {

// A bounds-checked cursor. Take compares against the bytes left rather than adding to pos, so a
// huge request cannot wrap around, and a refused Take leaves pos unchanged.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;

    bool Take(void* out, size_t bytes)
    {
        if (bytes > size - pos) return false;
        std::memcpy(out, data + pos, bytes);
        pos += bytes;
        return true;
    }
    size_t Left() const { return size - pos; }
};

} // namespace

bool ParseMeshFile(const uint8_t* data, size_t size, MeshFileData* out)
{
    if (!data || !out) return false;
    *out = MeshFileData();
    Reader r{data, size};
    int32_t s = 0, v = 0, f = 0;
    // A 12-byte header, then the frame count s, the vertex count v of each frame and the face
    // count f, each 4 bytes.
    if (!r.Take(out->header, 12) || !r.Take(&s, 4) || !r.Take(&v, 4) || !r.Take(&f, 4)) return false;
    if (s < 0 || s > MESH_MAX_SUBMESHES || v < 0 || f < 0) return false;
    if (uint32_t(v) > MESH_MAX_VERTICES) return false;
    // Faces need vertices to index.
    if (f > 0 && v == 0) return false;

    // 64-bit products keep the size check from overflowing; e.g. s 2 and v 100 need 200 vertex
    // records.
    uint64_t vertexBytes = (s > 0 && v > 0) ? uint64_t(s) * uint64_t(v) * MESH_FILE_VERTEX_SIZE : 0;
    uint64_t faceBytes = uint64_t(f) * 6;
    const uint64_t fixedTail = MESH_BOX_CORNERS * 32 + MESH_BOX_TRIANGLES * 6 + MESH_POINT_LISTS * 4;
    // Every fixed-size part is checked before anything is allocated. The point lists are checked
    // one at a time later, as their counts are read.
    if (vertexBytes + faceBytes + fixedTail > r.Left()) return false;

    out->subMeshCount = s;
    out->vertexCount = v;
    out->faceCount = f;
    // Frames are stored one after another, v vertices each, so the later Takes cannot fail after
    // the size check.
    if (vertexBytes) {
        out->vertices.resize(size_t(s) * size_t(v));
        r.Take(out->vertices.data(), size_t(vertexBytes));
    }
    if (f > 0) {
        out->indices.resize(size_t(f) * 3);
        r.Take(out->indices.data(), size_t(faceBytes));
        // All frames share one index list, so each index must be below v.
        for (uint16_t i : out->indices)
            if (i >= uint32_t(v)) return false;
    }
    r.Take(out->boxCorners, sizeof(out->boxCorners));
    r.Take(out->boxIndices, sizeof(out->boxIndices));
    // Box indices must name one of the stored corners.
    for (uint16_t i : out->boxIndices)
        if (i >= MESH_BOX_CORNERS) return false;
    for (int l = 0; l < MESH_POINT_LISTS; ++l) {
        int32_t n = 0;
        if (!r.Take(&n, 4) || n < 0) return false;
        // Each point takes 12 bytes, and each list's count is checked against what remains.
        if (uint64_t(n) * 12 > r.Left()) return false;
        out->points[l].resize(size_t(n));
        if (n) r.Take(out->points[l].data(), size_t(n) * 12);
    }
    // Nothing to draw and yet more bytes: a wiped file, whose zeros read as an empty mesh.
    if ((s == 0 || v == 0) && r.Left() > 0) return false;
    return true;
}

CMesh::CMesh()
{
    m_VertexType = 0;
    m_Name[0] = 0;
    m_ID = -1;
    m_RefCount = 1;
    m_SubMeshCount = 0;
    // Sub-mesh and point pointers must start null, because Release deletes them without checking.
    std::memset(m_SubMeshes, 0, sizeof(m_SubMeshes));
    m_VertexDecl = nullptr;
    std::memset(m_BoxVertices, 0, sizeof(m_BoxVertices));
    std::memset(m_BoxIndices, 0, sizeof(m_BoxIndices));
    std::memset(m_Header, 0, sizeof(m_Header));
    m_BoundMin = m_BoundMax = m_SphereCenter = Vec3();
    m_SphereRadius = 0.0f;
    std::memset(m_PointCount, 0, sizeof(m_PointCount));
    std::memset(m_Points, 0, sizeof(m_Points));
    std::memset(m_ActionFrames, 0, sizeof(m_ActionFrames));
    m_Next = nullptr;
}

CMesh::~CMesh()
{
    Release();
}

CMesh* CMesh::LoadFile()
{
    uint32_t size = 0;
    int handle = CFileManager::Open(m_Name, FILE_KIND_WORLD, &size);
    if (handle == -1) {
        // Whatever asks for it (a unit's second mesh, a cockpit part), a missing file is named
        // once, not on every load of it.
        static std::set<std::string> s_Told;
        // insert(...).second is true only the first time a name is seen, and the set lasts for the
        // whole program.
        if (m_Name[0] && s_Told.insert(m_Name).second)
            DebugOutF("Mesh file missing: %s", m_Name);
        return nullptr;
    }
    // The size is checked before the buffer is allocated.
    if (size > kMaxMeshFileSize) {
        CFileManager::Close(handle);
        DebugOutF("Mesh file too large: %s", m_Name);
        return nullptr;
    }
    std::vector<uint8_t> bytes(size);
    size_t got = size ? CFileManager::Read(bytes.data(), 1, size, handle) : 0;
    CFileManager::Close(handle);

    MeshFileData file;
    // A short read fails too, so a partly read file is never parsed.
    if (got != size || !ParseMeshFile(bytes.data(), bytes.size(), &file)) {
        // A damaged file is treated like a missing one: no sub-meshes, no points.
        DebugOutF("Mesh file damaged: %s", m_Name);
        return nullptr;
    }
    Build(file);
    // Returns this on success and nullptr on each failure. On failure Build never runs, so the
    // mesh keeps what it held.
    return this;
}

void CMesh::Build(const MeshFileData& file)
{
    // Frees the earlier sub-meshes, points and vertex declaration, so Build can run on a mesh that
    // is already loaded.
    Release();
    std::memcpy(m_Header, file.header, sizeof(m_Header));

    for (int c = 0; c < MESH_BOX_CORNERS; ++c) {
        MeshLVertex& b = m_BoxVertices[c];
        b.x = file.boxCorners[c].x;
        b.y = file.boxCorners[c].y;
        b.z = file.boxCorners[c].z;
        // Box vertices become opaque red lit vertices in D3D's ARGB, with no specular colour and
        // zero texture coordinates.
        b.diffuse = 0xffff0000u;
        b.specular = 0;
        b.u = b.v = 0.0f;
    }
    std::memcpy(m_BoxIndices, file.boxIndices, sizeof(m_BoxIndices));

    for (int l = 0; l < MESH_POINT_LISTS; ++l) {
        int n = int(file.points[l].size());
        m_PointCount[l] = n;
        if (n) {
            m_Points[l] = new Vec3[size_t(n)];
            std::memcpy(m_Points[l], file.points[l].data(), size_t(n) * sizeof(Vec3));
        }
    }

    const unsigned faces = unsigned(file.faceCount);
    const unsigned verts = unsigned(file.vertexCount);
    // Vertex types outside 0..2 fall back to kind 0.
    const int kind = (m_VertexType >= 0 && m_VertexType <= 2) ? m_VertexType : 0;
    const unsigned fvf = MeshFvfForKind(kind);
    // A file with frames but no vertices gives no sub-meshes at all.
    int count = (verts > 0) ? file.subMeshCount : 0;
    for (int s = 0; s < count; ++s) {
        // The file's vertices go into a mesh of the file layout, then into the record's kind.
        MeshData temp;
        // The file's vertices are in the kind-0 layout, so each frame is first copied as that
        // kind.
        temp.Create(faces, verts, MESH_VERTEX_NORMAL_TEX, MESH_FVF_VERTEX);
        std::memcpy(temp.vertices.data(), &file.vertices[size_t(s) * verts], size_t(verts) * MESH_FILE_VERTEX_SIZE);
        if (faces) std::memcpy(temp.indices.data(), file.indices.data(), size_t(faces) * 3 * sizeof(uint16_t));
        MeshData* mesh = new MeshData;
        if (kind == 0) {
            *mesh = std::move(temp);
        } else {
            // Kinds 1 and 2 are converted from the temporary mesh; kind 0 is moved in as it is.
            temp.CloneAs(kind, fvf, mesh);
            if (kind == 1) {
                // Lit vertices start white without specular colour.
                for (unsigned i = 0; i < verts; ++i) {
                    MeshLVertex* lv = reinterpret_cast<MeshLVertex*>(mesh->Vertex(i));
                    lv->diffuse = 0xffffffffu;
                    lv->specular = 0;
                }
            } else {
                // Kind 2 needs tangents, which are computed from the converted positions, normals
                // and texture coordinates.
                ComputeMeshTangents(mesh);
            }
        }
        m_SubMeshes[s] = mesh;
    }
    m_SubMeshCount = count;

    // Bounds come from frame 0 alone, so other frames may reach past them.
    if (count > 0) {
        const MeshData* first = m_SubMeshes[0];
        ComputeBoundingBox(first->vertices.data(), first->vertexCount, first->stride, &m_BoundMin, &m_BoundMax);
        ComputeBoundingSphere(first->vertices.data(), first->vertexCount, first->stride, &m_SphereCenter,
                              &m_SphereRadius);
    }
}

void CMesh::Release()
{
    for (int s = 0; s < MESH_MAX_SUBMESHES; ++s) {
        // Deleting null is harmless, so unused slots need no check.
        delete m_SubMeshes[s];
        m_SubMeshes[s] = nullptr;
    }
    m_SubMeshCount = 0;
    // The declaration is per mesh, so it is dropped together with the sub-meshes it described.
    ReleaseMeshVertexDecl(this);
    for (int l = 0; l < MESH_POINT_LISTS; ++l) {
        delete[] m_Points[l];
        m_Points[l] = nullptr;
        m_PointCount[l] = 0;
    }
}

float CMesh::HeaderFloat() const
{
    float f;
    // The first four header bytes are read as a float through memcpy, which needs no alignment.
    std::memcpy(&f, m_Header, sizeof(f));
    return f;
}

const Vec3* CMesh::GetPoint(int list, int index) const
{
    // Returns null for any list or index outside range, including a list the file left empty.
    if (list < 0 || list >= MESH_POINT_LISTS || index < 0 || index >= m_PointCount[list]) return nullptr;
    return &m_Points[list][index];
}
