/*
 * Answers how two belong ids regard each other, from either the current or the file matrix, and
 * changes the current one. The public getters pick a matrix and pass it to Tolerance or Relation,
 * which settle equal ids, an empty matrix and ids out of range before Cell computes an index. Both
 * matrices are read with the same id range. Changes end in Write, which stores both orders of the
 * pair and so keeps the matrix symmetric.
 */
#include "Server/Relationship.h"

#include <algorithm>
#include <cmath>

Relationship* g_Relationship = nullptr;

Relationship::Relationship()
{
    m_levels.push_back(Level{LEVEL_ENEMY, CStr("enemy")});
    m_levels.push_back(Level{LEVEL_NEUTRAL, CStr("neutral")});
    m_levels.push_back(Level{LEVEL_ALLY, CStr("ally")});
    m_levels.push_back(Level{LEVEL_OWN, CStr("own")});
}

// Both ids must have passed InRange. For the range 10 to 13 the side is 4, and the pair (11, 12)
// gives 1 + 4 * 2 = 9.
size_t Relationship::Cell(int a, int b) const
{
    return size_t(int64_t(a) - m_MinID) + size_t(Size()) * size_t(int64_t(b) - m_MinID);
}

float Relationship::Tolerance(const Matrix& m, int a, int b) const
{
    if (a == b)
        return float(LEVEL_OWN);
    if (m.empty() || !InRange(a) || !InRange(b))
        return float(m_defaultLevel);
    return m[Cell(a, b)];
}

int Relationship::Relation(const Matrix& m, int a, int b) const
{
    if (a == b)
        return LEVEL_OWN;
    if (m.empty() || !InRange(a) || !InRange(b))
        return m_defaultLevel;
    float t = m[Cell(a, b)];
    // The nearest level; on a tie the default stays, then the earlier one.
    int result = m_defaultLevel;
    // With default 1, a tolerance of 1.5 stays 1, as neutral is no closer; with default 4 it
    // becomes enemy, which is tried before neutral.
    float distance = std::fabs(t - float(m_defaultLevel));
    for (const Level& level : m_levels)
    {
        float d = std::fabs(t - float(level.value));
        if (d < distance)
        {
            result = level.value;
            distance = d;
        }
    }
    return result;
}

float Relationship::GetTolerance(int a, int b) const
{
    return Tolerance(m_current, a, b);
}

float Relationship::GetFileTolerance(int a, int b) const
{
    return Tolerance(m_file, a, b);
}

int Relationship::GetRelation(int a, int b) const
{
    return Relation(m_current, a, b);
}

int Relationship::GetFileRelation(int a, int b) const
{
    return Relation(m_file, a, b);
}

bool Relationship::IsRelation(int a, int b, const LevelList& levels) const
{
    return std::find(levels.begin(), levels.end(), GetRelation(a, b)) != levels.end();
}

void Relationship::Write(int a, int b, float value)
{
    m_current[Cell(a, b)] = value;
    m_current[Cell(b, a)] = value;
}

void Relationship::SetTolerance(int a, int b, float value)
{
    if (a != b && !m_current.empty() && InRange(a) && InRange(b))
        Write(a, b, value);
}

void Relationship::IncTolerance(int a, int b, float delta)
{
    if (a == b || m_current.empty() || !InRange(a) || !InRange(b))
        return;
    float sum = m_current[Cell(a, b)] + delta;
    // The cap keeps sums at ally: 2.5 plus 1 is stored as 3, never nearer to own.
    Write(a, b, std::min(3.0f, std::max(0.0f, sum)));
}

int Relationship::GetLevelByName(const CStr& name) const
{
    for (const Level& level : m_levels)
        if (level.name == name)
            return level.value;
    return m_defaultLevel;
}

CStr Relationship::GetLevelName(int value) const
{
    for (int wanted : {value, m_defaultLevel})
        for (const Level& level : m_levels)
            if (level.value == wanted)
                return level.name;
    return CStr("Unknown");
}
