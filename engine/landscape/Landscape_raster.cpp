// Landscape: the raster files of a level (colour map, height field, water
// map), the normal map ("RIV") and the shore lines ("SFF"), with their
// writers. Every size is checked against the level's grid before a byte is
// used; a reader that refuses a file leaves what the landscape held.
#include "landscape/Landscape.h"

#include "core/DataSources.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/FileObject.h"
#include "file/LittleEndian.h"
#include "landscape/LandscapeFiles.h"

#include <cmath>
#include <cstring>

namespace {

// The savers write these chunk ids and the loaders look them up, so changing one leaves files that
// were already saved without the chunk a loader asks for.
const uint32_t kDataChunk = 0x0BADF00D;
const uint32_t kShoresChunk = 1;
const uint32_t kShoreSetChunk = 2;

int16_t ToStoredComponent(float c)
{
    long v = std::lround(c * 32767.0f);
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

// Writes bytes into name through the data sources; the old file stays when
// a write or the close fails.
bool WriteLevelFile(const char* name, const KVector<uint8_t>& bytes)
{
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(name, FILE_MODE_WRITE))
    {
        // Covers both failures: file is null when there is no kernel or source, and deleting null
        // does nothing.
        delete file;
        return false;
    }
    uint32_t size = static_cast<uint32_t>(bytes.size());
    bool written = file->Write(bytes.data(), size) == size;
    // A short write is discarded before the close, so the partial bytes do not take the old file's
    // place. Close runs either way, and its result counts as much as the write's.
    if (!written)
        file->Discard();
    bool closed = file->Close() == 0;
    delete file;
    return written && closed;
}

// An n x n grid (rows of n + 1 samples) written with a border of 16 x border
// samples on every side; the border repeats the first sample. False when
// there is nothing to write or the write failed.
template <class Samples, class Sample>
bool WriteBorderedRaster(const char* path, int border, int n, const Samples& samples,
                         void (*put)(KVector<uint8_t>&, Sample))
{
    // The border reads samples[0], so an empty container has to be refused here. Beyond that the
    // caller vouches for the size: rows are n + 1 samples apart.
    if (n <= 0 || samples.empty())
        return false;
    // A negative border counts as 0. With n = 256 and border = 1, b is 16 and w is 288, so the
    // file holds 288 x 288 samples.
    int b = 16 * (border > 0 ? border : 0);
    int w = n + 2 * b;
    KVector<uint8_t> bytes;
    bytes.reserve(size_t(w) * w * 4);
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < w; ++j)
        {
            // Shifts the output position back into the grid: with b = 16, output (16, 16) is
            // sample (0, 0), while column 15 gives col = -1 and falls in the border. Only n
            // samples of each row are written; the extra one at column n is skipped.
            int col = j - b;
            int row = i - b;
            bool inside = col >= 0 && col < n && row >= 0 && row < n;
            put(bytes, samples[inside ? col + row * (n + 1) : 0]);
        }
    return WriteLevelFile(path, bytes);
}

}  // namespace

// Clears bytes first, so they are empty after any failure. An empty file also succeeds with no
// bytes, so a caller has to check the size as well as the result.
bool ReadLevelFile(const CStr& name, KVector<uint8_t>& bytes)
{
    bytes.clear();
    DataSources* sources = g_Kernel ? g_Kernel->GetDataSources() : nullptr;
    FileProxy* file = sources ? sources->CreateFile() : nullptr;
    if (!file || !file->Open(name.c_str(), FILE_MODE_READ))
    {
        delete file;
        return false;
    }
    uint32_t size = file->GetSize();
    bytes.resize(size);
    bool read = size == 0 || file->Read(bytes.data(), size) == size;
    file->Close();
    delete file;
    if (!read)
        bytes.clear();
    return read;
}

// ---------------------------------------------------------------- raw rasters

bool Landscape::ReadColorMapBytes(const uint8_t* bytes, size_t size)
{
    // The colour map must already have its (n + 1) x (n + 1) samples, as nothing is resized here.
    // Bytes past n x n x 4 are ignored.
    size_t n = size_t(m_gridSize);
    size_t stride = n + 1;
    if (n == 0 || !bytes || size < n * n * 4 || m_colorMap.size() < stride * stride)
        return false;
    for (size_t row = 0; row < n; ++row)
    {
        for (size_t col = 0; col < n; ++col)
            m_colorMap[col + row * stride] = GetU32(bytes + (col + row * n) * 4);
        // The file has n samples a row but the grid keeps n + 1, so the last column repeats its
        // neighbour.
        m_colorMap[n + row * stride] = m_colorMap[n - 1 + row * stride];
    }
    return true;
}

// Exactly N^2 x 2 bytes are 16-bit heights in steps of 0.12; at least
// N^2 x 4 are floats; any other size fits neither layout.
bool Landscape::ReadHeightFieldBytes(const uint8_t* bytes, size_t size)
{
    size_t n = size_t(m_gridSize);
    size_t stride = n + 1;
    if (n == 0 || !bytes || m_heights.size() < stride * stride)
        return false;
    // With n = 256, 131072 bytes are read as 16-bit heights and 262144 or more as floats; 200000
    // bytes are refused.
    bool shorts = size == n * n * 2;
    if (!shorts && size < n * n * 4)
        return false;
    // Comes after the last check, so refused data changes nothing. The loop below writes m_heights
    // directly, without the WidenHeightRange call that SetGridHeight makes for each sample.
    HeightsReplaced();
    for (size_t row = 0; row < n; ++row)
    {
        for (size_t col = 0; col < n; ++col)
        {
            size_t at = col + row * n;
            // The 16-bit heights are unsigned: a stored 100 becomes 12, and a height below zero
            // can only come from the float layout.
            m_heights[col + row * stride] = shorts ? GetU16(bytes + at * 2) * kHeightScale : GetF32(bytes + at * 4);
        }
        m_heights[n + row * stride] = m_heights[n - 1 + row * stride];
    }
    return true;
}

// Exactly M^2 x 2 bytes are 16-bit water values; at least M^2 bytes are one
// byte a cell, 0xFF wet at the level's water level.
bool Landscape::ReadWaterMapBytes(const uint8_t* bytes, size_t size, float waterLevel)
{
    size_t m = size_t(m_cellGridSize);
    if (m == 0 || !bytes || m_waterMap.size() < m * m)
        return false;
    // Tested before the one-byte layout, because a file of this size would pass that layout's
    // minimum too. The values are taken as stored, and waterLevel plays no part.
    if (size == m * m * 2)
    {
        for (size_t i = 0; i < m * m; ++i)
            m_waterMap[i] = GetI16(bytes + i * 2);
        return true;
    }
    if (size < m * m)
        return false;
    // The level is scaled and truncated toward zero once, then shared by the wet cells. Every byte
    // other than 0xFF gives 0, which HasWaterAt reads as dry.
    int16_t wet = static_cast<int16_t>(static_cast<int>(waterLevel * kWaterToStored));
    for (size_t i = 0; i < m * m; ++i)
        m_waterMap[i] = bytes[i] == 0xFF ? wet : 0;
    return true;
}

// ---------------------------------------------------------------- normal map

bool Landscape::ParseNormalChunk(const uint8_t* data, size_t size)
{
    // The chunk is a byte count followed by two signed 16-bit components per sample. A grid size
    // of 256 gives 257 x 257 = 66049 samples and a count of 264196.
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    if (m_gridSize == 0 || !data || size < 4 || m_normals.size() < samples)
        return false;
    // The stored count must match this grid exactly, though the chunk itself may be longer. The
    // size < 4 test above keeps size - 4 from wrapping around.
    if (GetU32(data) != samples * 4 || size - 4 < samples * 4)
        return false;
    for (size_t i = 0; i < samples; ++i)
    {
        // The third component is not stored but rebuilt from unit length: 0.6 and 0 give 0.8. The
        // root is never negative, so a loaded normal cannot point down.
        float c1 = GetI16(data + 4 + i * 4) / 32767.0f;
        float c2 = GetI16(data + 6 + i * 4) / 32767.0f;
        // Rounded components can sum past 1: the rebuilt up component is
        // then 0, never the root of a negative number.
        float radicand = 1.0f - c1 * c1 - c2 * c2;
        m_normals[i] = CVector(c1, c2, std::sqrt(radicand > 0 ? radicand : 0.0f));
    }
    return true;
}

bool Landscape::LoadNormalMap(const char* path)
{
    ChunkFile file;
    if (file.Open(path, CHUNK_READ) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Couldn't load normal map from file '") + path + "'");
        return false;
    }
    // The empty name, like the zero version below, fails its check if the call leaves it unset.
    const char* name = "";
    file.GetName(name);
    if (strcmp(name, "RIV") != 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Wrong normal map file format: '") + name + "'");
        return false;
    }
    uint32_t version = 0;
    file.GetVersion(version);
    if (version != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Wrong normal map format version: ") + CStr(static_cast<unsigned long>(version)));
        return false;
    }
    ChunkInfo info;
    // The parser runs only once the chunk is found, and it makes its checks before it writes a
    // normal, so each failure here leaves m_normals as they were.
    if (file.GetChunkInfo(kDataChunk, info) != CHUNK_OK || !ParseNormalChunk(info.data, info.size))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Normal map '") + path + "' does not hold " +
                                  CStr(int((m_gridSize + 1) * (m_gridSize + 1))) + " normals");
        return false;
    }
    file.Close();
    return true;
}

bool Landscape::SaveNormalMap(const char* path)
{
    size_t samples = size_t(m_gridSize + 1) * (m_gridSize + 1);
    ChunkFile file;
    // The grid and the normals are checked before Open, so a landscape without normals never opens
    // path for writing.
    if (m_gridSize == 0 || m_normals.size() < samples || file.Open(path, CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Couldn't save normal map to file ") + path);
        return false;
    }
    KVector<uint8_t> bytes;
    bytes.reserve(4 + samples * 4);
    // The count is in bytes, not samples, and leaves out its own four; ParseNormalChunk compares
    // it with the same product.
    AppendU32(bytes, uint32_t(samples * 4));
    for (size_t i = 0; i < samples; ++i)
    {
        AppendU16(bytes, uint16_t(ToStoredComponent(m_normals[i].x)));
        AppendU16(bytes, uint16_t(ToStoredComponent(m_normals[i].y)));
    }
    // The chain stops at the first step that fails, but Finish is still called and is told the
    // outcome; its result decides what is returned.
    bool ok = file.SetName("RIV") == CHUNK_OK && file.SetVersion(1) == CHUNK_OK &&
              file.AddChunk(kDataChunk) == CHUNK_OK &&
              file.AppendData(kDataChunk, uint32_t(bytes.size()), bytes.data()) == CHUNK_OK;
    if (file.Finish(ok) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Couldn't save normal map to file ") + path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- shore lines

bool Landscape::ParseShoreChunks(const uint8_t* lines, size_t linesSize, const uint8_t* set, size_t setSize)
{
    // Everything is parsed into locals and the members change only at the end, so a bad count
    // anywhere leaves the present shore lines alone.
    if (!lines || linesSize < 4)
        return false;
    int32_t count = GetI32(lines);
    size_t at = 4;
    // Dividing the bytes left avoids a product that could overflow. Each line needs at least its
    // own 4-byte point count, so a chunk of 20 bytes can announce at most 4 lines, which also
    // bounds the resize below.
    if (count < 0 || size_t(count) > (linesSize - at) / 4)
        return false;
    KVector<ShoreLine> parsed;
    parsed.resize(size_t(count));
    for (ShoreLine& line : parsed)
    {
        // The offset moves only over bytes already checked, so it never passes linesSize and this
        // subtraction cannot wrap.
        if (linesSize - at < 4)
            return false;
        int32_t points = GetI32(lines + at);
        at += 4;
        if (points < 0 || size_t(points) > (linesSize - at) / 12)
            return false;
        line.reserve(size_t(points));
        for (int32_t p = 0; p < points; ++p, at += 12)
            line.push_back(GetVector(lines + at));
    }
    KVector<int32_t> values;
    // A null set means the file has no such chunk, which is valid. One that is present is checked
    // even when its values go unused below, so a bad count there refuses the whole file.
    if (set)
    {
        if (setSize < 4)
            return false;
        int32_t setCount = GetI32(set);
        if (setCount < 0 || size_t(setCount) > (setSize - 4) / 4)
            return false;
        for (int32_t i = 0; i < setCount; ++i)
            values.push_back(GetI32(set + 4 + size_t(i) * 4));
    }
    // The swap comes before BuildShores, so the new lines are in place when it runs. The set's
    // values are added after it, and only while g_landscapeEditing is 1.
    m_shoreLines.swap(parsed);
    BuildShores();
    if (g_landscapeEditing == 1)
        m_shoreSet.insert(values.begin(), values.end());
    return true;
}

bool Landscape::LoadShoreLines(const char* path)
{
    ChunkFile file;
    if (file.Open(path, CHUNK_READ) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Couldn't load shore line from file ") + path);
        return false;
    }
    const char* name = "";
    file.GetName(name);
    if (strcmp(name, "SFF") != 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error Wrong shore line file format: '") + name + "'");
        return false;
    }
    uint32_t version = 0;
    file.GetVersion(version);
    if (version != 1)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Wrong shore line file format version: ") + CStr(static_cast<unsigned long>(version)));
        return false;
    }
    ChunkInfo lines;
    if (file.GetChunkInfo(kShoresChunk, lines) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Shore line file without its lines: ") + path);
        return false;
    }
    ChunkInfo set;
    // This chunk is optional, since SaveShoreLines leaves it out when the set is empty; its
    // absence is passed on as null and 0.
    bool hasSet = file.GetChunkInfo(kShoreSetChunk, set) == CHUNK_OK;
    if (!ParseShoreChunks(lines.data, lines.size, hasSet ? set.data : nullptr, hasSet ? set.size : 0))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Shore line file with counts past its chunks: ") + path);
        return false;
    }
    file.Close();
    return true;
}

bool Landscape::SaveShoreLines(const char* path)
{
    ChunkFile file;
    if (file.Open(path, CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Couldn't save shore line to file ") + path);
        return false;
    }
    KVector<uint8_t> bytes;
    // Writes the layout ParseShoreChunks reads: a line count, then for each line a point count and
    // 12 bytes a point. One line of two points takes 4 + 4 + 24 = 32 bytes, and no lines at all
    // still give a valid count of 0.
    AppendU32(bytes, uint32_t(m_shoreLines.size()));
    for (const ShoreLine& line : m_shoreLines)
    {
        AppendU32(bytes, uint32_t(line.size()));
        for (const CVector& p : line)
        {
            AppendF32(bytes, p.x);
            AppendF32(bytes, p.y);
            AppendF32(bytes, p.z);
        }
    }
    bool ok = file.SetName("SFF") == CHUNK_OK && file.SetVersion(1) == CHUNK_OK &&
              file.AddChunk(kShoresChunk) == CHUNK_OK &&
              file.AppendData(kShoresChunk, uint32_t(bytes.size()), bytes.data()) == CHUNK_OK;
    KVector<uint8_t> set;
    if (ok && !m_shoreSet.empty())
    {
        AppendU32(set, uint32_t(m_shoreSet.size()));
        // The cast keeps the bits of a negative value, so GetI32 reads the same number back.
        for (int32_t value : m_shoreSet)
            AppendU32(set, uint32_t(value));
        ok = file.AddChunk(kShoreSetChunk) == CHUNK_OK &&
             file.AppendData(kShoreSetChunk, uint32_t(set.size()), set.data()) == CHUNK_OK;
    }
    if (file.Finish(ok) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_INFO, CStr("Couldn't save shore line to file ") + path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- raw writers

bool Landscape::SaveColorMap(const char* path, int border)
{
    // With border 0 the file has the n x n layout ReadColorMapBytes expects. A border widens each
    // row by 32 samples per unit, which that reader does not allow for.
    if (!WriteBorderedRaster(path, border, m_gridSize, m_colorMap, AppendU32<KVector<uint8_t>>))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Couldn't save colormap to file:") + path);
        return false;
    }
    return true;
}

bool Landscape::SaveHeightMap(const char* path, int border)
{
    // Heights are written as floats, never as 16-bit steps, so with border 0 ReadHeightFieldBytes
    // takes the file by its float layout and no precision is lost.
    if (!WriteBorderedRaster(path, border, m_gridSize, m_heights, AppendF32<KVector<uint8_t>>))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Couldn't save height map to file:") + path);
        return false;
    }
    return true;
}
