// The travelling objects of a passage to another map: collected from the old
// level, handed to the new level's container, and the player's vehicle and
// his escort placed at the target location.
#include "Server/PassageData.h"

#include "Server/DynamicScene.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Log.h"
#include "scene/servers/ServerHost.h"

#include <cinttypes>
#include <cmath>

PassageData* g_PassageData = nullptr;

void SetPassageData(PassageData* data)
{
    if (data == g_PassageData)
        return;
    PassageData* previous = g_PassageData;
    g_PassageData = data;
    delete previous;
}

namespace {

const float kDegreesToRadians = 0.017453292f;
// The escort's free-place search ignores the pass grid's flags.
const int kEscortPassThreshold = 255;
// Where the escort goes when no free place is found: this far behind.
const float kEscortFallbackDistance = 10.0f;

// The quests' handlers may change the container: the walks go over a copy.
std::vector<int> ContainerIds()
{
    return theObjects ? theObjects->GetAllObjectIds() : std::vector<int>();
}

IVehicle* PassingPlayerVehicle()
{
    const IPlayer* player = dynamic_cast<const IPlayer*>(g_Player);
    return dynamic_cast<IVehicle*>(player ? player->GetVehicle() : nullptr);
}

}  // namespace

PassageData::~PassageData()
{
    // Objects collected but never handed to a new container belong to
    // nobody else.
    if (m_ownsObjects)
        for (Obj* object : m_passedObjects)
            delete object;
}

void PassageData::CollectPassingObjects()
{
    if (m_ownsObjects)
        for (Obj* object : m_passedObjects)
            delete object;
    m_ownsObjects = false;
    m_passedObjects.clear();
    for (int id : ContainerIds())
        if (IDynamicQuest* quest = dynamic_cast<IDynamicQuest*>(theObjects->GetEntityByObjId(id)))
            quest->OnLeaveMap();
    if (g_Player)
        g_Player->SetPassed();
    for (int id : ContainerIds())
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        if (dynamic_cast<INPCMotionController*>(object))
            object->SetPassed();
    }
    for (int id : ContainerIds())
    {
        Obj* object = theObjects->GetEntityByObjId(id);
        if (object && object->IsPassing())
            m_passedObjects.push_back(object);
    }
}

void PassageData::MoveObjects()
{
    if (!theObjects || !m_ownsObjects)
        return;
    if (!theObjects->empty())
        AssertFailed("theObjects->empty()", __FILE__, __LINE__);
    std::vector<Obj*> moved;
    moved.reserve(m_passedObjects.size());
    for (Obj* object : m_passedObjects)
    {
        if (!object)
            continue;
        if (!theObjects->AddObjectWithId(object))
        {
            KLOG(LOG_LEVEL_ERROR, "Error: Object '" + object->GetName() + "' could not pass to new map");
            AssertFailed("!\"Error in passing to another map, see log\"", __FILE__, __LINE__);
            // The hook returned: no container will own it.
            delete object;
            continue;
        }
        moved.push_back(object);
        if (dynamic_cast<IPlayer*>(object))
            SetGlobalPlayer(object);
    }
    m_passedObjects.swap(moved);
    m_ownsObjects = false;
    ServerSendMessage(APPMSG_OBJECTS_LOADED);
}

void PassageData::PlacePlayerVehicle()
{
    IVehicle* vehicle = PassingPlayerVehicle();
    if (!vehicle)
        return;
    const ILocation* location =
        dynamic_cast<const ILocation*>(theObjects ? theObjects->GetEntityByObjName(m_targetLocation) : nullptr);
    if (!location)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: invalid location name '" + m_targetLocation + "' in passage data");
        return;
    }
    // At the origin the vehicle cannot stand in its own way.
    vehicle->SetPosition(CVector(0, 0, 0));
    const CVector target = location->GetPosition();
    CVector spot;
    if (!FindFreePlace(target, vehicle->GetPassGridPriority(), vehicle->GetIntersectionRadius(), spot, true, nullptr))
        spot = target;
    KLOG(LOG_LEVEL_INFO,
         CStr("New position is set to passed vehicle: ") + StrFormat("%.3f %.3f %.3f", spot.x, spot.y, spot.z));

    CVector direction = vehicle->GetDirection();
    if (m_arrivalAngle == -1)
    {
        const ILocation* exit = location->GetExitLocation();
        // A location that is its own exit, or stands on it, gives no
        // direction: the heading stays.
        const CVector away = exit && exit != location ? target - exit->GetPosition() : CVector(0, 0, 0);
        if (away.LengthSq() > 0.0f)
            direction = away.GetNormalized();
    }
    else
    {
        const float angle = float(m_arrivalAngle) * kDegreesToRadians;
        direction = CVector(std::cos(angle), 0.0f, -std::sin(angle));
    }
    vehicle->SetDirection(direction);
    vehicle->SetGamePositionOnGround(spot, true);
    vehicle->SetCustomLinearVelocity(0.0f);
    PlaceEscort(spot, direction);
}

void PassageData::PlaceEscort(const CVector& playerSpot, const CVector& direction)
{
    const INPCMotionController* controller = nullptr;
    for (Obj* object : m_passedObjects)
        if ((controller = dynamic_cast<const INPCMotionController*>(object)) != nullptr)
            break;
    IVehicle* escort = dynamic_cast<IVehicle*>(controller ? controller->GetControlledObject() : nullptr);
    if (!escort)
        return;
    CVector spot;
    if (!FindFreePlace(playerSpot, kEscortPassThreshold, escort->GetIntersectionRadius(), spot, false, nullptr))
        spot = playerSpot - direction * kEscortFallbackDistance;
    escort->SetGamePositionOnGround(spot, true);
}

void PassageData::DumpPassedObjects() const
{
    KLOG(LOG_LEVEL_INFO, "************************** Passed objects, begin **************************");
    for (const Obj* object : m_passedObjects)
        KLOG(LOG_LEVEL_INFO, object->Describe() + ", address: " +
                                 StrFormat("%0*" PRIxPTR, int(sizeof(void*) * 2), reinterpret_cast<uintptr_t>(object)));
    KLOG(LOG_LEVEL_INFO, "************************** Passed objects, end **************************");
}
