#pragma once
// Static2DPath: a polyline of ground points that scripts create by class
// name and fill point by point (to hand a route to game objects). A point
// is (x, z) in world metres; scripts call the second coordinate y.
//
// An index outside the path is reported through the kernel's assertion
// hook; when the hook returns, reads answer 0 and removals do nothing.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"

#include <vector>

struct ScriptMethodBinding;

class Static2DPath : public Object
{
    DECLARE_RTCLASS(Static2DPath)
public:
    static const ScriptMethodBinding s_scriptMethods[];

    struct Point
    {
        float x = 0;
        float z = 0;
    };
    typedef std::vector<Point, KernelAllocator<Point>> PointList;
    typedef std::vector<CVector, KernelAllocator<CVector>> GroundPoints;

    Static2DPath() = default;
    Static2DPath(const Static2DPath&) = delete;
    Static2DPath& operator=(const Static2DPath&) = delete;
    // Not supported: assertion "0", null.
    Object* Clone() override;

    void Push(float x, float y);
    // Later points move down.
    void Remove(int index);
    float GetX(int index) const;
    float GetY(int index) const;
    int GetCount() const { return int(m_Points.size()); }
    // One point per path point, on the ground of the collision scene.
    GroundPoints ToGroundPoints() const;

private:
    bool CheckIndex(int index) const;

    PointList m_Points;
};

// Registers the query classes (Static2DPath) with the kernel, those not yet
// registered.
void RegisterQueryClasses();
