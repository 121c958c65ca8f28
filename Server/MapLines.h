#pragma once
// The pass grid's two cell walks, shared by its tests and its drawing.
// Each visits the start cell and every cell it enters, calling visit(x, z)
// until that answers true; the walk answers whether it was stopped.
#include <cstdint>
#include <cstdlib>

namespace maplines {

// 8-connected (Bresenham): the longer axis steps every time (x on ties),
// the other when the error term is positive.
template <class Visit>
bool Walk8(int x0, int z0, int x1, int z1, Visit visit)
{
    const int64_t dx = int64_t(x1) - x0, dz = int64_t(z1) - z0;
    const int sx = dx < 0 ? -1 : 1, sz = dz < 0 ? -1 : 1;
    const int64_t adx = dx < 0 ? -dx : dx, adz = dz < 0 ? -dz : dz;
    const bool alongX = adx >= adz;
    const int64_t major = alongX ? adx : adz, minor = alongX ? adz : adx;
    int x = x0, z = z0;
    if (visit(x, z))
        return true;
    int64_t error = 2 * minor - major;
    for (int64_t i = 0; i < major; ++i)
    {
        const bool side = error > 0;
        error += side ? 2 * (minor - major) : 2 * minor;
        if (alongX)
        {
            x += sx;
            z += side ? sz : 0;
        }
        else
        {
            z += sz;
            x += side ? sx : 0;
        }
        if (visit(x, z))
            return true;
    }
    return false;
}

// 4-connected: |dx| + |dz| steps; before step i the line moves along x when
// (x steps taken) n - i |dx| is below (z steps taken) n - i |dz|.
template <class Visit>
bool Walk4(int x0, int z0, int x1, int z1, Visit visit)
{
    const int64_t dx = int64_t(x1) - x0, dz = int64_t(z1) - z0;
    const int sx = dx < 0 ? -1 : 1, sz = dz < 0 ? -1 : 1;
    const int64_t adx = dx < 0 ? -dx : dx, adz = dz < 0 ? -dz : dz;
    const int64_t n = adx + adz;
    int x = x0, z = z0;
    if (visit(x, z))
        return true;
    // px and pz are kept up to date instead of multiplied out each step.
    int64_t px = 0, pz = 0;
    for (int64_t i = 1; i <= n; ++i)
    {
        px -= adx;
        pz -= adz;
        if (px < pz)
        {
            x += sx;
            px += n;
        }
        else
        {
            z += sz;
            pz += n;
        }
        if (visit(x, z))
            return true;
    }
    return false;
}

}  // namespace maplines
