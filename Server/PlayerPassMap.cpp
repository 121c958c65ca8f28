// PlayerPassMap: the bits and the chunk file.
#include "Server/PlayerPassMap.h"

#include "core/Assert.h"
#include "core/Log.h"
#include "file/ChunkFile.h"
#include "file/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace {

const char kTitle[] = "PLAYERPASSMAP";

}  // namespace

// A refused call leaves the existing bits alone, so a filled map has to go through Clear before it
// can be made again.
void PlayerPassMap::Create(int sideLength, bool fill)
{
    if (!(sideLength > 0 && IsEmpty()))
    {
        AssertFailed("sideLength > 0 && IsEmpty()", __FILE__, __LINE__);
        return;
    }
    // The unused bits of the last word take the fill value too, but no index reaches them: a side
    // of 3 uses 9 bits of its 9 / 32 + 1 = 1 word.
    m_words.assign(size_t(WordsForSide(sideLength)), fill ? 0xFFFFFFFFu : 0u);
    m_sideSize = sideLength;
}

// The side of 0 is what lets Create run again; shrink_to_fit asks for the memory back, which clear
// alone would keep.
void PlayerPassMap::Clear()
{
    m_words.clear();
    m_words.shrink_to_fit();
    m_sideSize = 0;
}

void PlayerPassMap::Fill(bool value)
{
    std::fill(m_words.begin(), m_words.end(), value ? 0xFFFFFFFFu : 0u);
}

// A negative int passed by a caller converts to a huge unsigned value and fails here as well. On
// an empty map the side of 0 turns every index away, so m_words is not read.
bool PlayerPassMap::IndexOk(unsigned x, unsigned y) const
{
    if (x < unsigned(m_sideSize) && y < unsigned(m_sideSize))
        return true;
    AssertFailed("x < m_sideSize && y < m_sideSize", __FILE__, __LINE__);
    return false;
}

bool PlayerPassMap::IsPassable(unsigned x, unsigned y) const
{
    if (!IndexOk(x, y))
        return false;
    // Widened to 64 bits before the multiplication. With a side of 64, bit (2, 5) is k = 2 * 64 +
    // 5 = 133: word 4, bit 5.
    const uint64_t k = uint64_t(x) * unsigned(m_sideSize) + y;
    return (m_words[size_t(k / 32)] >> (k % 32)) & 1u;
}

void PlayerPassMap::SetPassable(unsigned x, unsigned y, bool value)
{
    if (!IndexOk(x, y))
        return;
    const uint64_t k = uint64_t(x) * unsigned(m_sideSize) + y;
    const uint32_t bit = 1u << (k % 32);
    uint32_t& word = m_words[size_t(k / 32)];
    word = value ? word | bit : word & ~bit;
}

bool PlayerPassMap::SaveToFile(const char* fileName) const
{
    if (IsEmpty() || !fileName)
        return false;
    ChunkFile file;
    if (file.Open(fileName, CHUNK_WRITE) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Couldn't create player pass map file ") + fileName);
        return false;
    }
    std::vector<uint8_t, KernelAllocator<uint8_t>> bytes;
    bytes.reserve(4 + 4 * m_words.size());
    AppendU32(bytes, uint32_t(m_sideSize));
    for (uint32_t word : m_words)
        AppendU32(bytes, word);
    // The chain stops at the first failed step, and Finish is called either way with the outcome.
    bool ok = file.SetName(kTitle) == CHUNK_OK && file.SetVersion(kVersion) == CHUNK_OK &&
              file.AddChunk(kDataChunk) == CHUNK_OK &&
              file.AppendData(kDataChunk, uint32_t(bytes.size()), bytes.data()) == CHUNK_OK;
    if (file.Finish(ok) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Couldn't create player pass map file ") + fileName);
        return false;
    }
    return true;
}

bool PlayerPassMap::ReadSide(const uint8_t* data, uint32_t size, uint32_t version, int& n) const
{
    // The side is read only when its four bytes are there, so data may be null when the size is 0.
    n = size >= 4 ? GetI32(data) : 0;
    // A version-1 map is read at double resolution: its doubled side
    // must fit too.
    const int limit = version == 1 ? kMaxSide / 2 : kMaxSide;
    // A side of 64 needs 4 + 4 * 129 = 520 bytes; a longer chunk passes and its tail is ignored.
    if (size < 4 || n <= 0 || n > limit || uint64_t(size) < 4 + 4 * WordsForSide(n))
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Bad player passmap size: ") + CStr(n));
        return false;
    }
    return true;
}

bool PlayerPassMap::LoadFromFile(const char* fileName)
{
    ChunkFile file;
    if (!fileName || file.Open(fileName, CHUNK_READ2) != CHUNK_OK)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Couldn't load player pass map from file ") + (fileName ? fileName : ""));
        return false;
    }
    const char* title = "";
    uint32_t version = 0;
    file.GetName(title);
    file.GetVersion(version);
    // The letters and the terminator: a longer name is another format.
    if (strcmp(title, kTitle) != 0)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Bad player passmap format title: '") + title + "'");
        return false;
    }
    if (version != 1 && version != 2)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: Wrong player passmap format version: ") + CStr((unsigned long)version));
        return false;
    }
    ChunkInfo info;
    const void* bytes = nullptr;
    // A size of 0 makes ReadSide refuse the file without reading through the pointer.
    if (file.GetChunkInfo(kDataChunk, info) != CHUNK_OK || file.GetChunkData(kDataChunk, bytes) != CHUNK_OK)
        info.size = 0;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    int n = 0;
    if (!ReadSide(data, info.size, version, n))
        return false;
    // The last check is behind, so the old map may go. Without this, Create would assert on a
    // filled map and keep it.
    Clear();
    if (version == 2)
    {
        Create(n, false);
        for (size_t i = 0; i < m_words.size(); ++i)
            m_words[i] = GetU32(data + 4 + 4 * i);
        return true;
    }
    // Each set bit (i, j) becomes a block of 2 by 2. With n = 3, bit (1, 2) is k = 5 in the file
    // and sets (2, 4), (2, 5), (3, 4) and (3, 5) in a map of side 6.
    Create(2 * n, false);
    const uint8_t* words = data + 4;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
        {
            // The file's words are indexed by its own side n, not by the doubled side SetPassable
            // uses.
            const uint64_t k = uint64_t(i) * unsigned(n) + unsigned(j);
            if (!((GetU32(words + 4 * (k / 32)) >> (k % 32)) & 1u))
                continue;
            for (unsigned di = 0; di < 2; ++di)
                for (unsigned dj = 0; dj < 2; ++dj)
                    SetPassable(2 * unsigned(i) + di, 2 * unsigned(j) + dj, true);
        }
    return true;
}
