#pragma once
// Lets a callback that acts for a whole object act once per body move: the
// geoms of one move share its number (OdeLayer::dGeomBodyMoveSerial), and
// the body's geoms have all moved before the first is told. Move 0, a geom
// moved alone, always passes.
#include <cstdint>

class BodyMoveOnce
{
public:
    bool Take(uint32_t move)
    {
        if (move != 0 && move == m_last)
            return false;
        m_last = move;
        return true;
    }

private:
    uint32_t m_last = 0;
};
