// Grass: the level's grass file, a chunk container "Grass" (version 2, the
// reader also takes 1):
//   chunk 1  int32 T kinds, int32 K tile records
//   chunk 2  T model names, each NUL-terminated
//   chunk 3  K tile records: tile index, G, reserved, then G groups of
//            kind index, n, then n plants (version 2: x y z scale sin cos,
//            version 1: x y z sin cos with scale 1)
// Every count and index is checked against the chunk and the tables: the
// reader stops at the first bad record and keeps the records before it.
#include "landscape/Grass.h"

#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"
#include "landscape/Landscape.h"

#include <cstring>

namespace {

// Moves the grass between the tile table and a file of three numbered chunks. Load opens the
// container and checks its name and version, then ReadChunks turns the bytes into kinds and tiles;
// Save walks the same structures and writes them back without their empty slots. Kinds are read
// before tiles, because a group names its kind by its place in the file's name list. Loading adds
// to what is already there and needs the tile table set up beforehand.
const uint32_t kHeadChunk = 1;
const uint32_t kNamesChunk = 2;
const uint32_t kTilesChunk = 3;

void BadFormat(const char* path)
{
    KLOG(LOG_LEVEL_INFO, CStr("Grass::Load - bad format for file ") + path);
}

}  // namespace

void Grass::LoadTest()
{
    Load("data/testGrass.xml");
}

void Grass::Load(const char* path)
{
    // Without a tile table there is nowhere to put plants, so the file is not even opened.
    if (m_tiles.empty())
        return;
    ChunkFile file;
    if (file.Open(path, CHUNK_READ) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Grass::Load - could not read file ") + path);
        return;
    }
    const char* name = nullptr;
    if (file.GetName(name) != CHUNK_OK || !name || strcmp(name, "Grass") != 0)
    {
        BadFormat(path);
        file.Close();
        return;
    }
    uint32_t version = 0;
    if (file.GetVersion(version) != CHUNK_OK || (version != 1 && version != 2))
    {
        KLOG(LOG_LEVEL_INFO, CStr("Grass::Load - bad format version for file ") + path);
        file.Close();
        return;
    }
    ChunkInfo head{}, names{}, records{};
    if (file.GetChunkInfo(kHeadChunk, head) != CHUNK_OK || file.GetChunkInfo(kNamesChunk, names) != CHUNK_OK ||
        file.GetChunkInfo(kTilesChunk, records) != CHUNK_OK)
    {
        BadFormat(path);
        file.Close();
        return;
    }
    // The parsing runs before Close, so the chunk pointers are not used on a closed file. The
    // result is not needed here: ReadChunks logs its own errors, and what it read stays.
    ReadChunks(head.data, head.size, names.data, names.size, records.data, records.size, version, path);
    file.Close();
}

bool Grass::ReadChunks(const uint8_t* head, size_t headSize, const uint8_t* names, size_t namesSize,
                       const uint8_t* records, size_t recordsSize, uint32_t version, const char* path)
{
    if (m_tiles.empty())
        return false;
    if (headSize < 8)
    {
        BadFormat(path);
        return false;
    }
    int32_t kindCount = GetI32(head);
    int32_t tileCount = GetI32(head + 4);
    if (kindCount < 0 || tileCount < 0)
    {
        BadFormat(path);
        return false;
    }
    // The file's kind i may land at another index when a kind of that name
    // was already loaded.
    std::vector<int> kindIndex;
    size_t at = 0;
    for (int32_t i = 0; i < kindCount; ++i)
    {
        // The terminator is looked for within the chunk before CStr reads the text, so a last name
        // without one cannot be read past the end.
        const void* end = at < namesSize ? memchr(names + at, 0, namesSize - at) : nullptr;
        if (!end)
        {
            BadFormat(path);
            return false;
        }
        CStr modelName(reinterpret_cast<const char*>(names + at));
        at = size_t(static_cast<const uint8_t*>(end) - names) + 1;
        if (!AddType(modelName))
        {
            KLOG(LOG_LEVEL_INFO, CStr("Error loading level grass: could not load model ") + modelName);
            return false;
        }
        // Maps the file's numbering to the table's. If the table already holds b at 0 and the file
        // lists a, b, then a is loaded as 1 and the map becomes 1, 0.
        kindIndex.push_back(FindType(modelName));
    }

    // Five floats in version 1, six in version 2, which adds the scale.
    const size_t plantSize = version == 1 ? 20 : 24;
    size_t pos = 0;
    // pos never passes recordsSize, because each advance is checked first; so the unsigned
    // subtraction cannot wrap.
    auto have = [&](size_t bytes) { return recordsSize - pos >= bytes; };
    for (int32_t k = 0; k < tileCount; ++k)
    {
        if (!have(12))
        {
            BadFormat(path);
            return false;
        }
        int32_t index = GetI32(records + pos);
        int32_t groupCount = GetI32(records + pos + 4);
        int32_t reserved = GetI32(records + pos + 8);
        pos += 12;
        // Each group record takes at least 8 bytes.
        if (index < 0 || index >= kTileCount || m_tiles[size_t(index)] || groupCount < 0 ||
            uint64_t(groupCount) * 8 > recordsSize - pos)
        {
            BadFormat(path);
            return false;
        }
        GrassTile* tile = new GrassTile;
        tile->reserved = reserved;
        bool bad = false;
        for (int32_t g = 0; g < groupCount && !bad; ++g)
        {
            if (!have(8))
            {
                bad = true;
                break;
            }
            int32_t kind = GetI32(records + pos);
            int32_t n = GetI32(records + pos + 4);
            pos += 8;
            // Checking n against the bytes left bounds the reserve below and lets the plant loop
            // read without further tests. Ten plants of version 2 need 240 bytes.
            if (kind < 0 || kind >= kindCount || kindIndex[size_t(kind)] < 0 || n < 0 ||
                uint64_t(n) * plantSize > recordsSize - pos)
            {
                bad = true;
                break;
            }
            GrassGroup* group = new GrassGroup;
            group->type = kindIndex[size_t(kind)];
            group->plants.reserve(size_t(n));
            for (int32_t j = 0; j < n; ++j)
            {
                const uint8_t* p = records + pos;
                GrassInstance* plant = new GrassInstance;
                plant->x = GetF32(p);
                plant->y = GetF32(p + 4);
                plant->z = GetF32(p + 8);
                if (version == 1)
                {
                    plant->scale = 1.0f;
                    plant->sinAngle = GetF32(p + 12);
                    plant->cosAngle = GetF32(p + 16);
                }
                else
                {
                    plant->scale = GetF32(p + 12);
                    plant->sinAngle = GetF32(p + 16);
                    plant->cosAngle = GetF32(p + 20);
                }
                pos += plantSize;
                group->plants.push_back(plant);
            }
            group->count = n;
            // An empty group is not kept: counts stay equal to the filled slots.
            if (n == 0)
            {
                delete group;
                continue;
            }
            tile->groups.push_back(group);
            ++tile->groupCount;
        }
        if (bad)
        {
            // The half-read tile goes into the table only so that FreeTile can delete it with its
            // groups and plants and clear the entry. Tiles read earlier remain.
            m_tiles[size_t(index)] = tile;
            FreeTile(index);
            BadFormat(path);
            return false;
        }
        // A null entry is how the table marks a tile without plants, so an empty tile is dropped
        // along with its reserved value.
        if (tile->groupCount == 0)
            delete tile;
        else
            m_tiles[size_t(index)] = tile;
    }
    return true;
}

// Builds the three chunks in memory first and then writes them in one go. The format is version 2
// whatever version was loaded.
bool Grass::Save(const char* path)
{
    ChunkFile file;
    if (file.Open(path, CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Grass::Save - could not create file ") + path);
        file.Close();
        return false;
    }
    KVector<uint8_t> head, names, records;
    AppendU32(head, uint32_t(m_typeCount));
    // Must equal the number of records written below; both count the non-null table entries.
    AppendU32(head, uint32_t(GetTileRecordCount()));
    // The names go out in table order, so a group's type can be written unchanged as its index
    // into this list.
    for (int i = 0; i < m_typeCount; ++i)
    {
        const char* text = g_grassTypes[i].name.c_str();
        names.insert(names.end(), text, text + strlen(text) + 1);
    }
    for (size_t index = 0; index < m_tiles.size(); ++index)
    {
        const GrassTile* tile = m_tiles[index];
        if (!tile)
            continue;
        AppendU32(records, uint32_t(index));
        // The counts written here are those of filled slots, matching the loops, which skip the
        // empty ones. A tile with one group of two plants takes 12 + 8 + 48 = 68 bytes.
        AppendU32(records, uint32_t(tile->groupCount));
        AppendU32(records, uint32_t(tile->reserved));
        for (const GrassGroup* group : tile->groups)
        {
            if (!group)
                continue;
            AppendU32(records, uint32_t(group->type));
            AppendU32(records, uint32_t(group->count));
            for (const GrassInstance* plant : group->plants)
            {
                if (!plant)
                    continue;
                const float values[6] = {plant->x, plant->y, plant->z, plant->scale, plant->sinAngle,
                                         plant->cosAngle};
                for (float v : values)
                    AppendF32(records, v);
            }
        }
    }
    // The chain stops at the first failed step. A chunk without data is still added, because Load
    // insists on finding all three; only the append is left out.
    bool ok = file.SetName("Grass") == CHUNK_OK && file.SetVersion(2) == CHUNK_OK &&
              file.AddChunk(kHeadChunk) == CHUNK_OK &&
              file.AppendData(kHeadChunk, uint32_t(head.size()), head.data()) == CHUNK_OK &&
              file.AddChunk(kNamesChunk) == CHUNK_OK &&
              (names.empty() || file.AppendData(kNamesChunk, uint32_t(names.size()), names.data()) == CHUNK_OK) &&
              file.AddChunk(kTilesChunk) == CHUNK_OK &&
              (records.empty() ||
               file.AppendData(kTilesChunk, uint32_t(records.size()), records.data()) == CHUNK_OK);
    // A failed step or write leaves the old file: the container writes
    // beside it and renames only after a good close.
    if (file.Finish(ok) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Grass::Save - could not create file ") + path);
        return false;
    }
    return true;
}
