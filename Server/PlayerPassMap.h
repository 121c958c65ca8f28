#pragma once
// PlayerPassMap: a square bit map of where the player may drive, one bit a
// 16 m square of the level's ground; a set bit is passable. The server
// keeps the level's map for its debug view; the world loader reads the
// same file into a map of its own (WorldPassMap) and makes a blocking
// pass cell of every square whose bit is 0.
//
// Bit (x, y) is bit k = x * side + y: word k / 32, bit k % 32 from the
// least significant. The words are side * side / 32 + 1 (always one more).
//
// File: a chunk file named "PLAYERPASSMAP", version 2 when written (1 and
// 2 are read; a version-1 map is read at double resolution), chunk
// 0x0BADF00D holding the int32 side and the words, little-endian. A file
// that is damaged (bad title, version, side or a chunk shorter than its
// side needs) is refused with a log line and the map stays as it was.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class PlayerPassMap
{
public:
    KERNEL_ALLOCATED

    static const uint32_t kDataChunk = 0x0BADF00D;
    static const uint32_t kVersion = 2;
    // The largest side a file may give (a version-1 file: its doubled side).
    static const int kMaxSide = 8192;

    PlayerPassMap() = default;
    PlayerPassMap(const PlayerPassMap&) = delete;
    PlayerPassMap& operator=(const PlayerPassMap&) = delete;

    // Needs a side above 0 and an empty map (assertion "sideLength > 0 &&
    // IsEmpty()"); every bit set (fill) or clear.
    void Create(int sideLength, bool fill);
    void Clear();
    bool IsEmpty() const { return m_sideSize == 0; }
    void Fill(bool value);
    int GetSideSize() const { return m_sideSize; }
    size_t GetWordCount() const { return m_words.size(); }
    // x and y must be below the side (assertion "x < m_sideSize && y <
    // m_sideSize"); an index outside answers false and changes nothing.
    bool IsPassable(unsigned x, unsigned y) const;
    void SetPassable(unsigned x, unsigned y, bool value);

    // False for an empty map or a file that cannot be written; the file is
    // replaced only once it is complete.
    bool SaveToFile(const char* fileName) const;
    bool LoadFromFile(const char* fileName);

    // Words for a side: side * side / 32 + 1, in 64 bits.
    static uint64_t WordsForSide(int side) { return uint64_t(int64_t(side) * side) / 32 + 1; }

private:
    bool IndexOk(unsigned x, unsigned y) const;
    // Checks the chunk of a file of the version; the side it gives in n.
    bool ReadSide(const uint8_t* data, uint32_t size, uint32_t version, int& n) const;

    std::vector<uint32_t, KernelAllocator<uint32_t>> m_words;
    int m_sideSize = 0;
};

// The world host's player-pass-map group answered by a map of its own: a
// world host forwards LoadPlayerPassMap, IsPlayerPassable and
// FreePlayerPassMap here. Squares the map does not cover are passable: the
// map blocks only what it marks.
class WorldPassMap
{
public:
    // True when the file loaded and holds data.
    bool Load(const CStr& path) { return m_map.LoadFromFile(path.c_str()) && !m_map.IsEmpty(); }
    bool IsPassable(int i, int j) const
    {
        const int side = m_map.GetSideSize();
        return i < 0 || j < 0 || i >= side || j >= side || m_map.IsPassable(unsigned(i), unsigned(j));
    }
    void Free() { m_map.Clear(); }
    const PlayerPassMap& GetMap() const { return m_map; }

private:
    PlayerPassMap m_map;
};
