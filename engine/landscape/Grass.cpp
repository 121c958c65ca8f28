// Grass: the kinds and the editing of single plants.
//
//   kinds  . . . . . . AddType, LoadType, FindType, GetTypeName
//   plants . . . . . . AddInstance, FindNearestInstance, ScaleInstances,
//                      SnapToGround, RemoveInRect, RemoveInRadius,
//                      RemoveInstance, ClearTile
//   teardown . . . . . Release
#include "landscape/Grass.h"

#include "models/AnimatedModel.h"
#include "core/Kernel.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeRender.h"
#include "plugins/RenderDevice.h"

#include <cmath>
#include <cstring>

// Keeps the level's plants in a sparse grid: a table of tile pointers, where a tile owns groups by
// kind and a group owns its plants. Adding goes from position to tile, group and plant slot and
// returns an id built from the three, which GetInstance and RemoveInstance take apart again. The
// area edits share one walk, VisitArea, and single removals end in RemovePlant, which frees
// whatever became empty. A kind must be loaded before a plant can use it, and the tile table must
// exist before either plants or edits have effect.
GrassType g_grassTypes[kGrassTypeCapacity];

namespace {

bool LoadModelFile(const CStr& path, bool gam, AnimatedModel& model)
{
    return gam ? model.LoadGAM(path, false) : model.LoadFromDraft(path, false);
}

// Never null: SetModelLoader puts LoadModelFile in place of a null argument, so LoadType calls
// through it unchecked.
Grass::ModelLoader g_modelLoader = LoadModelFile;

using landscape_render::Device;

// Works on a copy, so a kind keeps the letter case it was given, which is also what Save writes.
CStr Lowered(const CStr& text)
{
    CStr copy(text);
    copy.MakeLower(-1);
    return copy;
}

const float kWorldSide = Grass::kTileSide * Grass::kTileSize;

}  // namespace

// Returns the loader that was active, so a caller can put it back afterwards. The setting is
// shared by all Grass objects.
Grass::ModelLoader Grass::SetModelLoader(ModelLoader loader)
{
    ModelLoader previous = g_modelLoader;
    g_modelLoader = loader ? loader : LoadModelFile;
    return previous;
}

Grass::Grass(Landscape* land) : m_land(land) {}

Grass::~Grass()
{
    Release();
}

// Without a landscape the ground counts as height 0.
float Grass::Height(float x, float z) const
{
    return m_land ? m_land->GetHeight(x, z) : 0.0f;
}

int Grass::TileIndex(float x, float z)
{
    // Written as a negated range test so that a NaN coordinate, which fails every comparison, is
    // refused before the casts to int.
    if (!(x >= 0 && z >= 0 && x < kWorldSide && z < kWorldSide))
        return -1;
    int col = int(x / kTileSize);
    int row = int(z / kTileSize);
    if (col >= kTileSide || row >= kTileSide)
        return -1;
    // Tiles are numbered row by row: x = 100, z = 40 gives column 3, row 1 and index 3 + 1 x 256 =
    // 259.
    return col + row * kTileSide;
}

// Columns from int(a / 32) to int(b / 32), both clamped to 0 ... 256; the
// loops stop below 256.
void Grass::TileRange(float a, float b, int& first, int& last) const
{
    auto clampTile = [](float v) {
        float t = v / kTileSize;
        // The negation also sends NaN to 0. Clamping happens on the float, before the cast,
        // because converting a value too large for int is undefined.
        if (!(t > 0))
            return 0;
        if (t >= float(kTileSide))
            return kTileSide;
        return int(t);
    };
    first = clampTile(a);
    last = clampTile(b);
}

// ---- kinds

const char* Grass::GetTypeName(int i) const
{
    return i >= 0 && i < m_typeCount ? g_grassTypes[i].name.c_str() : "";
}

int Grass::FindType(const CStr& name) const
{
    CStr wanted = Lowered(name);
    for (int i = 0; i < m_typeCount; ++i)
        if (Lowered(g_grassTypes[i].name) == wanted)
            return i;
    return -1;
}

bool Grass::AddType(const CStr& name)
{
    if (m_typeCount >= kGrassTypeCapacity)
        return false;
    if (FindType(name) >= 0)
        return true;
    // Loads straight into the first unused record. The count goes up only on success, so after a
    // failure that record stays outside the range the lookups search.
    if (!LoadType(name, g_grassTypes[m_typeCount]))
        return false;
    ++m_typeCount;
    return true;
}

// Copies the model's first mesh many times into one vertex and one index buffer, so that one draw
// call can show many plants, then deletes the model. The record is written only after all checks
// have passed; a refusal leaves it as it was.
bool Grass::LoadType(const CStr& name, GrassType& record)
{
    RenderDevice* device = Device();
    if (!device)
        return false;
    const char* text = name.c_str();
    const char* dot = strrchr(text, '.');
    // The extension letter names the model format; without one there is
    // nothing to load.
    if (!dot || dot[1] == 0)
        return false;
    bool gam = landscape_render::Vars().loadFromGAM.GetBool();
    // A writable copy including the terminator, in which just the letter after the last dot is
    // replaced: with the GAM setting off, fern.gam is read as fern.sam.
    std::vector<char> path(text, text + strlen(text) + 1);
    path[size_t(dot - text) + 1] = gam ? 'g' : 's';

    AnimatedModel* model = new AnimatedModel;
    bool ok = g_modelLoader(CStr(path.data()), gam, *model) && model->m_meshCount > 0 && model->m_meshes;
    const ModelMesh* mesh = ok ? &model->m_meshes[0] : nullptr;
    // The copies are read with a fixed 32-byte layout and indexed with 16
    // bits: anything else cannot be drawn.
    if (ok && (mesh->m_stride < uint32_t(kMinStride) || !mesh->m_drawVertices || !mesh->m_drawIndices ||
               mesh->m_drawVertexCount <= 0 || mesh->m_drawVertexCount > 65535 || mesh->m_drawIndexCount <= 0 ||
               mesh->m_drawIndexCount > 65535 || mesh->m_triangleCount > 65535))
        ok = false;
    if (!ok)
    {
        delete model;
        return false;
    }
    int vertexCount = mesh->m_drawVertexCount;
    int indexCount = mesh->m_drawIndexCount;
    // A plant takes two vertex constants after the first 20, so 256 constants give (256 - 20) / 2
    // = 118 copies. The second limit keeps vertex numbers within 16 bits: a mesh of 1000 vertices
    // allows 65 copies, the last vertex being 64999. The floor of one covers a device with fewer
    // than 22 constants.
    int copies = (device->GetVertexConstantCount() - kFirstRegister) / 2;
    if (copies > 65536 / vertexCount)
        copies = 65536 / vertexCount;
    if (copies < 1)
        copies = 1;

    record.vertexCount = uint16_t(vertexCount);
    record.triangleCount = uint16_t(mesh->m_triangleCount);
    record.indexCount = uint16_t(indexCount);
    record.texture = model->GetTextureId(0, 0, 0);
    // The record holds its own reference to the texture, because the model is deleted below;
    // Release gives it back.
    device->AddRefTexture(record.texture);

    record.vertexBuffer = device->CreateResource(20, copies * vertexCount, CStr("Grass"), 0);
    if (record.vertexBuffer >= 0)
    {
        if (uint8_t* out = static_cast<uint8_t*>(device->LockVertexBuffer(record.vertexBuffer, 0, nullptr, 0)))
        {
            for (int i = 0; i < copies; ++i)
                for (int v = 0; v < vertexCount; ++v)
                {
                    // Only bytes 0 to 11 and 24 to 31 of a source vertex are used, which is why
                    // the stride must be at least 32. The result is 24 bytes: position, constant
                    // offset, u and v.
                    const uint8_t* in = mesh->m_drawVertices + size_t(v) * mesh->m_stride;
                    float vertex[6];
                    memcpy(vertex, in, 12);
                    // The offset of this copy's constants, two per plant: copy 3 carries 6.
                    vertex[3] = 2.0f * float(i);
                    memcpy(vertex + 4, in + 24, 8);
                    memcpy(out, vertex, sizeof vertex);
                    out += sizeof vertex;
                }
            device->UnlockBuffer(record.vertexBuffer);
        }
    }
    record.indexBuffer = device->CreateIndexBuffer(copies * indexCount, 0);
    if (record.indexBuffer >= 0)
    {
        if (uint16_t* out = device->LockIndexBuffer(record.indexBuffer, 0, nullptr, 0))
        {
            // The indices of a copy are shifted to its own vertices: with 24 vertices, index 5
            // becomes 5 + 2 x 24 = 53 in copy 2.
            for (int i = 0; i < copies; ++i)
                for (int k = 0; k < indexCount; ++k)
                    *out++ = uint16_t(mesh->m_drawIndices[k] + i * vertexCount);
            device->UnlockIndexBuffer(record.indexBuffer);
        }
    }
    record.name = name;
    // The full diagonal reaches any corner from an origin anywhere inside the box, so the model
    // need not be centred. A 1 x 2 x 2 box gives 3.
    record.radius = (model->m_boxMax - model->m_boxMin).Length();
    delete model;
    return true;
}

// ---- plants

int32_t Grass::AddInstance(int type, const CVector& position, float angle, float scale, bool snapToGround)
{
    int index = TileIndex(position.x, position.z);
    if (index < 0 || m_tiles.empty() || type < 0 || type >= m_typeCount)
        return -1;
    GrassTile*& tile = m_tiles[size_t(index)];
    GrassTile* created = nullptr;
    // The tile is created before it is known whether the plant fits; created remembers this, so
    // that the refusal below can take it out again.
    if (!tile)
        tile = created = new GrassTile;

    size_t groupSlot = tile->groups.size();
    bool found = false;
    for (size_t i = 0; i < tile->groups.size(); ++i)
    {
        GrassGroup* group = tile->groups[i];
        if (!group)
        {
            // Only the first gap is noted, and the search goes on, since the group of this kind
            // may sit in a later slot.
            if (groupSlot == tile->groups.size())
                groupSlot = i;
            continue;
        }
        if (group->type == type)
        {
            groupSlot = i;
            found = true;
            break;
        }
    }
    GrassGroup* group = found ? tile->groups[groupSlot] : nullptr;
    size_t plantSlot = 0;
    if (group)
    {
        plantSlot = group->plants.size();
        for (size_t i = 0; i < group->plants.size(); ++i)
            if (!group->plants[i])
            {
                plantSlot = i;
                break;
            }
    }
    // An id holds slots 0 ... 255 only.
    if (groupSlot >= size_t(kMaxSlot) || plantSlot >= size_t(kMaxSlot))
    {
        if (created)
        {
            delete created;
            tile = nullptr;
        }
        return -1;
    }
    if (!group)
    {
        group = new GrassGroup;
        group->type = type;
        if (groupSlot == tile->groups.size())
            tile->groups.push_back(group);
        else
            tile->groups[groupSlot] = group;
        ++tile->groupCount;
    }
    GrassInstance* plant = new GrassInstance;
    plant->x = position.x;
    plant->y = snapToGround ? Height(position.x, position.z) : position.y;
    plant->z = position.z;
    plant->scale = scale;
    plant->sinAngle = std::sin(angle);
    plant->cosAngle = std::cos(angle);
    if (plantSlot == group->plants.size())
        group->plants.push_back(plant);
    else
        group->plants[plantSlot] = plant;
    ++group->count;
    // Tile 259, group slot 1, plant slot 2 gives 259 x 65536 + 256 + 2 = 16974082.
    return MakeInstanceId(index, int(groupSlot), int(plantSlot));
}

int32_t Grass::FindNearestInstance(const CVector& point) const
{
    int index = TileIndex(point.x, point.z);
    const GrassTile* tile = GetTile(index);
    if (!tile)
        return -1;
    int32_t best = -1;
    float bestDistance = 0;
    // A group read from a file may hold more than 256 plants; slots beyond that have no id and are
    // passed over.
    for (size_t g = 0; g < tile->groups.size() && g < size_t(kMaxSlot); ++g)
    {
        const GrassGroup* group = tile->groups[g];
        if (!group)
            continue;
        for (size_t p = 0; p < group->plants.size() && p < size_t(kMaxSlot); ++p)
        {
            const GrassInstance* plant = group->plants[p];
            if (!plant)
                continue;
            float dx = plant->x - point.x, dy = plant->y - point.y, dz = plant->z - point.z;
            float d = dx * dx + dy * dy + dz * dz;
            // 64 is 8 units squared, with height included: offsets of 4, 4 and 4 give 48 and pass,
            // and exactly 8 units still counts.
            if (d <= 64.0f && (best < 0 || d < bestDistance))
            {
                best = MakeInstanceId(index, int(g), int(p));
                bestDistance = d;
            }
        }
    }
    return best;
}

const GrassInstance* Grass::GetInstance(int32_t id) const
{
    // Unsigned, because tiles from 32768 up give ids that are negative as int32_t; a signed
    // division would yield the wrong tile.
    uint32_t u = uint32_t(id);
    const GrassTile* tile = GetTile(int(u / 65536u));
    size_t g = (u / 256u) % 256u, p = u % 256u;
    if (!tile || g >= tile->groups.size() || !tile->groups[g])
        return nullptr;
    const GrassGroup* group = tile->groups[g];
    return p < group->plants.size() ? group->plants[p] : nullptr;
}

int Grass::GetTileRecordCount() const
{
    int n = 0;
    for (const GrassTile* tile : m_tiles)
        n += tile ? 1 : 0;
    return n;
}

// Frees a tile with its groups and plants and clears the table entry, through the reference. The
// index must lie inside an existing table; an empty entry is left alone.
void Grass::FreeTile(int index)
{
    GrassTile*& tile = m_tiles[size_t(index)];
    if (!tile)
        return;
    for (GrassGroup* group : tile->groups)
    {
        if (!group)
            continue;
        for (GrassInstance* plant : group->plants)
            delete plant;
        delete group;
    }
    delete tile;
    tile = nullptr;
}

// The caller must have checked that tile, group and plant exist. The slot is set to null rather
// than erased, so the plants behind it keep their ids.
bool Grass::RemovePlant(int index, size_t g, size_t p)
{
    GrassTile* tile = m_tiles[size_t(index)];
    GrassGroup* group = tile->groups[g];
    delete group->plants[p];
    group->plants[p] = nullptr;
    if (--group->count > 0)
        return false;
    // At count 0 the remaining slots are null, and deleting null does nothing.
    for (GrassInstance* plant : group->plants)
        delete plant;
    delete group;
    tile->groups[g] = nullptr;
    if (--tile->groupCount > 0)
        return false;
    FreeTile(index);
    return true;
}

namespace {

// Calls test on every plant of the tile rectangle; a plant it answers true
// for is removed (when remove) through removePlant.
template <class Test, class Remove>
void VisitRange(std::vector<GrassTile*, KernelAllocator<GrassTile*>>& tiles, int c0, int c1, int r0, int r1, Test test,
                Remove remove)
{
    for (int row = r0; row <= r1 && row < Grass::kTileSide; ++row)
        for (int col = c0; col <= c1 && col < Grass::kTileSide; ++col)
        {
            int index = col + row * Grass::kTileSide;
            bool gone = false;
            // The tile is read from the table again on each turn, because a removal may have freed
            // it and cleared its entry.
            for (size_t g = 0; !gone && tiles[size_t(index)] && g < tiles[size_t(index)]->groups.size(); ++g)
            {
                GrassGroup* group = tiles[size_t(index)]->groups[g];
                for (size_t p = 0; group && p < group->plants.size(); ++p)
                {
                    GrassInstance* plant = group->plants[p];
                    if (!plant || !test(*plant))
                        continue;
                    // The group (and with it the tile) may go with the plant.
                    bool groupLeft = group->count == 1;
                    gone = remove(index, g, p);
                    if (gone || groupLeft)
                        break;
                }
            }
        }
}

}  // namespace

template <class Test>
void Grass::VisitArea(float x0, float x1, float z0, float z1, Test test, bool remove)
{
    // VisitRange indexes the table without a check, so an unset table has to stop here. If the
    // bounds are given in reverse order, the range can be empty and nothing is visited.
    if (m_tiles.empty())
        return;
    int c0, c1, r0, r1;
    TileRange(x0, x1, c0, c1);
    TileRange(z0, z1, r0, r1);
    if (remove)
        VisitRange(m_tiles, c0, c1, r0, r1, test,
                   [this](int tile, size_t g, size_t p) { return RemovePlant(tile, g, p); });
    else
        VisitRange(m_tiles, c0, c1, r0, r1, test, [](int, size_t, size_t) { return false; });
}

// The square around the circle selects the tiles, the horizontal distance then selects the plants;
// height plays no part. The factor multiplies the current scale, so 1.5 applied twice gives 2.25.
void Grass::ScaleInstances(const CVector& centre, float radius, float factor)
{
    VisitArea(
        centre.x - radius, centre.x + radius, centre.z - radius, centre.z + radius,
        [&](GrassInstance& plant) {
            float dx = plant.x - centre.x, dz = plant.z - centre.z;
            if (std::sqrt(dx * dx + dz * dz) < radius)
                plant.scale *= factor;
            return false;
        },
        false);
}

// Works on whole tiles: with corners at 10 and 20, a plant at 30 lies in the same tile and is set
// to the ground as well.
void Grass::SnapToGround(const CVector2& corner0, const CVector2& corner1)
{
    VisitArea(
        corner0.x, corner1.x, corner0.y, corner1.y,
        [&](GrassInstance& plant) {
            plant.y = Height(plant.x, plant.z);
            return false;
        },
        false);
}

// The y of a corner is compared with the plant's z. corner0 must be the lower one on both axes,
// and a plant exactly on the border stays.
void Grass::RemoveInRect(const CVector2& corner0, const CVector2& corner1)
{
    VisitArea(
        corner0.x, corner1.x, corner0.y, corner1.y,
        [&](GrassInstance& plant) {
            return corner0.x < plant.x && plant.x < corner1.x && corner0.y < plant.z && plant.z < corner1.y;
        },
        true);
}

void Grass::RemoveInRadius(const CVector& centre, float radius)
{
    VisitArea(
        centre.x - radius, centre.x + radius, centre.z - radius, centre.z + radius,
        [&](GrassInstance& plant) {
            float dx = plant.x - centre.x, dz = plant.z - centre.z;
            return std::sqrt(dx * dx + dz * dz) < radius;
        },
        true);
}

// An id whose plant is already gone is ignored. These checks are needed because RemovePlant
// follows the pointers without testing them.
void Grass::RemoveInstance(int32_t id)
{
    uint32_t u = uint32_t(id);
    int index = int(u / 65536u);
    const GrassTile* tile = GetTile(index);
    size_t g = (u / 256u) % 256u, p = u % 256u;
    if (!tile || g >= tile->groups.size() || !tile->groups[g])
        return;
    const GrassGroup* group = tile->groups[g];
    if (p >= group->plants.size() || !group->plants[p])
        return;
    RemovePlant(index, g, p);
}

void Grass::ClearTile(int col, int row)
{
    if (col < 0 || row < 0 || col >= kTileSide || row >= kTileSide || m_tiles.empty())
        return;
    FreeTile(col + row * kTileSide);
}

void Grass::Release()
{
    if (m_tiles.empty())
        return;
    for (int i = 0; i < kTileCount; ++i)
        FreeTile(i);
    // Swapping with an empty vector gives the memory back, which clear() need not do. An empty
    // table also makes a second Release return at once.
    std::vector<GrassTile*, KernelAllocator<GrassTile*>>().swap(m_tiles);
    RenderDevice* device = Device();
    for (int i = 0; i < m_typeCount; ++i)
    {
        GrassType& kind = g_grassTypes[i];
        if (device)
        {
            device->ReleaseVertexBuffer(&kind.vertexBuffer);
            device->ReleaseIndexBuffer(&kind.indexBuffer);
            device->ReleaseTexture(&kind.texture);
        }
        // The records outlive this object, so their handles are reset to -1; the names stay but
        // are out of reach once the count is 0.
        kind.vertexBuffer = kind.indexBuffer = kind.texture = -1;
    }
    m_typeCount = 0;
    if (m_vs)
        m_vs->Release();
    if (m_ps)
        m_ps->Release();
    m_vs = m_ps = nullptr;
}

// ---- the landscape's side

Grass& Landscape::GetGrass()
{
    // Created on first use, so callers need no set-up step, but the tile table still waits for
    // InitShaders.
    if (!m_grass)
        m_grass = new Grass(this);
    return *m_grass;
}

bool Landscape::InitGrassShaders()
{
    return GetGrass().InitShaders();
}

void Landscape::LoadGrass(const CStr& path)
{
    // Without both programs there is no plant table and the level has no
    // grass.
    if (GetGrass().InitShaders())
        GetGrass().Load(path.c_str());
}
