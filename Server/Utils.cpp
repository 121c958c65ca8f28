/*
 * Small helpers for rounding, durability, distances, paths, text and the scene grid. They keep no
 * state; the last two ask the current server world, and the price and amount rounding ends in
 * NearestInt.
 */
#include "Server/Utils.h"

#include "core/CheckedAttributes.h"
#include "scene/SceneCell.h"
#include "scene/SceneGraph.h"
#include "scene/SceneWorld.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <climits>
#include <cmath>

int NearestInt(float value)
{
    // Ties go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4. NaN
    // and out-of-range values are dealt with before the cast, which would be undefined for them.
    double rounded = std::nearbyint(static_cast<double>(value));
    if (std::isnan(rounded))
        return 0;
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

int RoundPrice(float price)
{
    return price < 1.0f ? 1 : NearestInt(price);
}

int RoundAmount(float amount)
{
    // Next to nothing is 0, but a real fraction counts as one: 0.3 gives 1.
    if (amount < 0.0001f)
        return 0;
    return amount < 1.0f ? 1 : NearestInt(amount);
}

float Durability::GetRatio() const
{
    return m_max < 0.001f ? 0.0f : m_value / m_max;
}

float Durability::GetRepairRatio() const
{
    // The missing share times 0.75: 60 of 100 gives 0.4 * 0.75 = 0.3.
    return m_max < 0.001f ? 0.0f : (m_max - m_value) / m_max * 0.75f;
}

int CeilSqrt(int n)
{
    if (n <= 0)
        return 0;
    // The loops correct the floating-point root in either direction. For 10 it starts at 3, and 9
    // < 10 raises it to 4. The squares need long long, since 46341 squared exceeds INT_MAX.
    long long root = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    while (root * root < n)
        ++root;
    while (root > 0 && (root - 1) * (root - 1) >= n)
        --root;
    return static_cast<int>(root);
}

bool IsFarFromOthers(const CVector& point, const CVector* points, int count, float a, float b, int skip)
{
    // Compares squares and ignores height. With a = 1 and b = 2 the limit is 9, and a point
    // exactly 3 away still counts as far.
    float limit = (a + b) * (a + b);
    for (int i = 0; points && i < count; ++i)
    {
        if (i == skip)
            continue;
        float dx = points[i].x - point.x, dz = points[i].z - point.z;
        if (dx * dx + dz * dz < limit)
            return false;
    }
    return true;
}

bool GetPathPoint(const IPathPoints* path, int index, CVector& out)
{
    if (!path || path->IsEmpty() || index < 0 || index >= path->GetPointCount())
        return false;
    out = path->GetPoint(index);
    return true;
}

AnimatedModelInstance* GetNodeInterface(Object* object)
{
    SgNode* node = dynamic_cast<SgNode*>(object);
    intptr_t word = 0;
    if (!node || !node->GetPropertyRaw(1, &word))
        return nullptr;
    return reinterpret_cast<AnimatedModelInstance*>(word);
}

void ParseSignedRuns(const CStr& text, std::vector<int, KernelAllocator<int>>& out)
{
    out.clear();
    const char* begin = text.c_str();
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    for (const char* p = begin; p && *p;)
    {
        const char* digits = p;
        while (*digits && !isDigit(*digits))
            ++digits;
        const char* end = digits;
        while (isDigit(*end))
            ++end;
        if (end == digits)
            break;
        // A dash right before the digits is always a sign, so "5-3" gives 5 and -3. The test
        // against begin avoids reading before the text.
        const char* start = digits > begin && digits[-1] == '-' ? digits - 1 : digits;
        int64_t value = 0;
        // Parsed as 64 bits so that a number outside int is recognised and left out.
        if (ParseWholeInt64(CStr(start, int(end - start)).c_str(), value) && value >= INT_MIN && value <= INT_MAX)
            out.push_back(int(value));
        p = end;
    }
}

bool IsSpawnBlockedAt(float x, float z)
{
    SceneWorld* world = ServerWorld();
    SceneGraph* scene = world ? world->GetSceneGraph() : nullptr;
    if (!scene)
        return false;
    const float kCellSize = 128.0f;
    const float column = x / kCellSize;
    const float row = z / kCellSize;
    // Truncated toward zero, so (-1, 0) is cell 0.
    if (!(column > -1.0f && column < float(SCENE_GRID_SIZE) && row > -1.0f && row < float(SCENE_GRID_SIZE)))
        return false;
    // The range test above also turns NaN away, so both casts are defined. x = 300 is 2.34, column
    // 2.
    return scene->IsCellSpawnBlocked(int(column), int(row));
}

int GetGameWorldSize()
{
    SceneWorld* world = ServerWorld();
    return world ? world->GetLandSize() * 128 : 0;
}
