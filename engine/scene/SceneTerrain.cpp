/*
 * Turns the client's view distance divider into a whole number of squares from 4 to 12.
 */
#include "scene/SceneTerrain.h"

#include "core/Client.h"
#include "core/Kernel.h"

int ViewDistanceSquares()
{
    float divider = g_Kernel->GetClient()->lsViewDistanceDivider.GetFloat();
    float squares = divider * 8.0f + 4.0f;
    // Negated so that NaN gives 4 too.
    if (!(squares >= 4.0f))
        return 4;
    if (squares >= 12.0f)
        return 12;
    return static_cast<int>(squares);
}
