#pragma once
// Relationship: how every belong (faction number) regards every other, as
// a symmetric matrix of float tolerances over the belong ids m_MinID to
// m_MaxID, read as the nearest of the named levels enemy 1, neutral 2,
// ally 3 and own 4.
//
// The server owns one (g_Relationship). Load reads the relationship file
// into the current tolerances, Reload reads it again into the file
// tolerances beside them; saved games keep the current ones in a
// "relationship" element. A belong against itself is always "own" (4);
// ids outside the range read as the default level and writes to them are
// ignored. File faults are one log line at level 24 and leave the
// tolerances as they were.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

class XmlDocument;
class XmlNode;

class Relationship
{
public:
    KERNEL_ALLOCATED
    typedef std::vector<int, KernelAllocator<int>> LevelList;

    enum
    {
        LEVEL_ENEMY = 1,
        LEVEL_NEUTRAL = 2,
        LEVEL_ALLY = 3,
        LEVEL_OWN = 4,
    };
    // Wider ranges are cut to this many ids.
    static const int kMaxIds = 1002;

    Relationship();

    float GetTolerance(int a, int b) const;
    float GetFileTolerance(int a, int b) const;
    // Writes both cells, unclamped.
    void SetTolerance(int a, int b, float value);
    // Adds delta and clamps the sum to [0, 3].
    void IncTolerance(int a, int b, float delta);
    int GetRelation(int a, int b) const;
    int GetFileRelation(int a, int b) const;
    bool IsRelation(int a, int b, const LevelList& levels) const;

    // Byte comparison; the default level for a name no level has.
    int GetLevelByName(const CStr& name) const;
    // The first level of the value, else the default level's, else "Unknown".
    CStr GetLevelName(int value) const;
    int GetDefaultLevel() const { return m_defaultLevel; }

    void Load(const char* fileName);
    void Reload(const char* fileName);
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);
    // Format 0 (levels by groups) in runtime mode 0, format 1 (tolerances
    // per pair) in mode 1, a saved game.
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;

    int m_MinID = 0;
    int m_MaxID = -1;  // below m_MinID: no matrix

private:
    struct Level
    {
        int value;
        CStr name;
    };
    typedef std::vector<float, KernelAllocator<float>> Matrix;

    bool InRange(int id) const { return id >= m_MinID && id <= m_MaxID; }
    int64_t Size() const { return int64_t(m_MaxID) - m_MinID + 1; }
    size_t Cell(int a, int b) const;
    float Tolerance(const Matrix& m, int a, int b) const;
    int Relation(const Matrix& m, int a, int b) const;
    void Write(int a, int b, float value);
    void ReadGroups(XmlDocument* doc, XmlNode* element);
    void ReadPairs(XmlDocument* doc, XmlNode* element);
    void WriteGroups(XmlDocument* doc, XmlNode* element) const;
    void WritePairs(XmlDocument* doc, XmlNode* element) const;

    int m_defaultLevel = LEVEL_ENEMY;
    std::vector<Level, KernelAllocator<Level>> m_levels;
    Matrix m_current;  // empty: none
    Matrix m_file;     // empty: none
};

// Null while the server has none.
extern Relationship* g_Relationship;
