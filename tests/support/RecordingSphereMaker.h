#pragma once
// A sensor-sphere maker for the collision proxies' tests: records each call
// (passive mode, proxy, radius) and makes a plain sphere in no space.
#include "core/GeomObject.h"
#include "core/GeomSphere.h"

#include <vector>

namespace test {

struct SphereCall
{
    int mode;
    GeomUserData* proxy;
    float radius;
};

inline std::vector<SphereCall>& SphereCalls()
{
    static std::vector<SphereCall> calls;
    return calls;
}

inline Geom* RecordingSphereMaker(int mode, GeomUserData* proxy, float radius)
{
    SphereCalls().push_back({mode, proxy, radius});
    return CreateGeomSphere(nullptr, nullptr, radius);
}

}  // namespace test
