// Vehicle: the delayed position that enemies aim at, read from the
// recollection the player's vehicle keeps.
#include "Server/Objects/Vehicle.h"

#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/Random.h"

CVector Vehicle::PickRandomPathPoint(float delay)
{
    const IVehicleRecollection* recollection = GetRecollection();
    if (!recollection)
        return GetPosition();
    const float drawn = float(EngineRand()) / float(ENGINE_RAND_MAX) * delay;
    const float now = float(theObjects->GetGameTime().GetElapsedSeconds());
    return recollection->GetPositionAtTime(now - g_GlobalProperties.m_gameTimeMult * drawn);
}
