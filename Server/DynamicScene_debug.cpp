// The game server's debug views, drawn once per frame after the world:
// objects' own debug drawings, the waypoints, the two pass maps, the
// obstacles of the cells in view and the ray under the mouse.
#include "Server/DynamicScene.h"

#include "Server/Map.h"
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/PlayerPassMap.h"
#include "Server/Server.h"
#include "core/Client.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "landscape/CollisionCell.h"
#include "landscape/Landscape.h"
#include "plugins/RenderDevice.h"
#include "scene/SceneGraph.h"
#include "scene/SgNode.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cmath>

namespace {

const float kPassMarkHeight = 5.0f;      // above the ground
const float kPointSize = 15.0f;
const float kHitMarkerSize = 30.0f;
const float kPointHalfPerSize = 0.05f;   // metres of half length per unit of size
const float kMouseTraceLength = 20000.0f;
const float kPlayerPassSquare = 16.0f;   // metres
// Eight squares of 16 metres make 128 metres, which DrawPlayerPassMapCell takes as the side of one
// scene cell. The two constants have to change together.
const int kPlayerSquaresPerCell = 8;
const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kGreen = 0xFF00FF00u;
const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;
const uint32_t kGrey = 0xFF808080u;
const uint32_t kYellow = 0xFFFFFF00u;

// One flag per view, filled once per frame by ReadSwitches, so the early return in DebugRender and
// the views after it work from the same values.
struct Switches
{
    bool waypoints, physicObjects, teams, locations, infection, composites, passMap, playerPassMap, obstacles,
        mouse;

    // A new flag has to be added here too: DebugRender returns before drawing when this is false,
    // so a flag left out would show nothing when it is the only one on.
    bool Any() const
    {
        return waypoints || physicObjects || teams || locations || infection || composites || passMap ||
               playerPassMap || obstacles || mouse;
    }
};

Switches ReadSwitches(Client* client)
{
    // Value-initialised, so without a client every view is off.
    Switches s{};
    if (!client)
        return s;
    // Zero and negative settings both mean off.
    s.waypoints = client->ai_waypoint_debug.GetInt() > 0;
    s.physicObjects = client->ai_physicobject_debug.GetInt() > 0;
    s.teams = client->ai_team_debug.GetInt() > 0;
    s.locations = client->ai_location_debug.GetInt() > 0;
    s.infection = client->ai_infection_debug.GetInt() > 0;
    s.composites = client->ai_compositeobj_debug.GetInt() > 0;
    s.passMap = client->ai_passmap_debug.GetInt() > 0;
    s.playerPassMap = client->ai_playerpassmap_debug.GetInt() > 0;
    s.obstacles = client->ai_obstacles_debug.GetInt() > 0;
    s.mouse = client->ai_mouse_debug.GetInt() > 0;
    return s;
}

// Without a client the ground counts as height 0, so pass marks would lie at kPassMarkHeight.
float GroundHeight(Client* client, float x, float z)
{
    return client ? client->GetGroundHeight(x, z) : 0.0f;
}

// A point of a colour and size: the two level lines through it along x
// and z. The host's lines have no width, so the width is not shown.
void DrawPoint(ServerHost* host, const CVector& p, uint32_t colour, float size)
{
    const float half = size * kPointHalfPerSize;
    host->DrawLine(CVector(p.x - half, p.y, p.z), CVector(p.x + half, p.y, p.z), colour);
    host->DrawLine(CVector(p.x, p.y, p.z - half), CVector(p.x, p.y, p.z + half), colour);
}

// Draws the descendants of parent depth first, but not parent itself, which must not be null. A
// child that is no SgNode gets no mark, yet its own children are still visited.
void DrawWayTree(ServerHost* host, const Object* parent)
{
    for (const Object* child = parent->GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (const SgNode* node = dynamic_cast<const SgNode*>(child))
            DrawPoint(host, node->m_worldPosition, kWhite, kPointSize);
        DrawWayTree(host, child);
    }
}

// Calls f(object) for every object of the container that is of one of the
// classes, in the container's order.
template <class F>
void ForEachOfClasses(std::initializer_list<const char*> classes, F f)
{
    if (!theObjects)
        return;
    const ObjSlotTable& table = theObjects->GetAllObjects();
    // The next slot is read from the record after f has returned, so f must not unlink the object
    // it is given. A negative slot ends the list.
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
    {
        Obj* object = table.GetRecord(slot).m_object;
        if (!object)
            continue;
        for (const char* name : classes)
            if (object->IsKindOf(name))
            {
                f(object);
                // An object that matches several of the names is handed to f once only.
                break;
            }
    }
}

void DrawObjectViews(const Switches& on)
{
    auto view = [](Obj* object) { object->SyncNode(); };
    if (on.physicObjects)
        ForEachOfClasses({"PhysicObj", "VehicleRecollection", "NPCMotionController", "Thunderbolt", "JointedObj"},
                         [](Obj* object) {
                             // A Location that is also of one of the classes above is left to the
                             // locations switch, so it does not show up while that switch is off.
                             if (!object->IsKindOf("Location"))
                                 object->SyncNode();
                         });
    if (on.teams)
        ForEachOfClasses({"Team"}, view);
    if (on.locations)
        ForEachOfClasses({"Location"}, view);
    if (on.infection)
        ForEachOfClasses({"InfectionZone"}, view);
    if (on.composites)
        ForEachOfClasses({"CompositeObj"}, view);
}

// Only these exact values have a colour of their own; 129 or 254, for example, comes out grey.
uint32_t PassColour(uint8_t value)
{
    switch (value)
    {
    case 128: return kWhite;
    case 160: return kGreen;
    case 255: return kBlue;
    default: return kGrey;
    }
}

// The ring walk's radius in cells from the view distance divider.
int VisibleRadius(Client* client)
{
    // A divider of 1 gives 12 rings, 0.5 gives 8, and 0.3 gives 6.4, cut to 6. The result is held
    // between 4 and 12, so a divider above 1 adds nothing.
    const float divider = client ? client->lsViewDistanceDivider.GetFloat() : 1.0f;
    const float rings = std::trunc(divider * 8.0f + 4.0f);
    return int(std::min(12.0f, std::max(4.0f, rings)));
}

// Calls f(x, z) for each visible cell of the scene graph's ring walk.
template <class F>
void ForEachVisibleCell(SceneGraph* scene, int radius, F f)
{
    if (!scene || !scene->BeginVisibleCells(0, radius))
        return;
    int x = 0, z = 0, visible = 0, ring = 0;
    // Cells the walk reports with any other visible value are passed over.
    while (scene->NextVisibleCell(x, z, visible, ring))
        if (visible == 1)
            f(x, z);
}

void DrawPassMapCell(ServerHost* host, Client* client, const Map& map, int cellX, int cellZ)
{
    const float x0 = float(cellX) * SCENE_CELL_SIZE, z0 = float(cellZ) * SCENE_CELL_SIZE;
    int i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    // The cell's two opposite corners become map indices. The loops leave out the far index, so
    // squares on a shared border are not drawn again by the next cell, and the clamping keeps
    // GetCell inside the map where a scene cell reaches past its edge.
    map.WorldToCell(x0, z0, i0, j0);
    map.WorldToCell(x0 + SCENE_CELL_SIZE, z0 + SCENE_CELL_SIZE, i1, j1);
    for (int j = std::max(j0, 0); j < std::min(j1, map.GetHeight()); ++j)
        for (int i = std::max(i0, 0); i < std::min(i1, map.GetWidth()); ++i)
        {
            CVector centre = map.GetCellCenter(i, j);
            centre.y = GroundHeight(client, centre.x, centre.z) + kPassMarkHeight;
            DrawPoint(host, centre, PassColour(map.GetCell(i, j)), kPointSize);
        }
}

void DrawPlayerPassMapCell(ServerHost* host, Client* client, const PlayerPassMap& map, int cellX, int cellZ)
{
    const int side = map.GetSideSize();
    // Scene cell 2 covers squares 16 to 23; the upper bound is cut at the map's side.
    for (int j = cellZ * kPlayerSquaresPerCell; j < std::min((cellZ + 1) * kPlayerSquaresPerCell, side); ++j)
        for (int i = cellX * kPlayerSquaresPerCell; i < std::min((cellX + 1) * kPlayerSquaresPerCell, side); ++i)
        {
            // The half step moves the mark to the middle of the square: square 0 is marked at 8
            // metres, square 16 at 264.
            const float x = (float(i) + 0.5f) * kPlayerPassSquare, z = (float(j) + 0.5f) * kPlayerPassSquare;
            const CVector centre(x, GroundHeight(client, x, z) + kPassMarkHeight, z);
            DrawPoint(host, centre, map.IsPassable(unsigned(i), unsigned(j)) ? kGreen : kRed, kPointSize);
        }
}

void DrawObstacles(SceneGraph* scene, Landscape* landscape, int radius)
{
    if (landscape)
        ForEachVisibleCell(scene, radius, [&](int x, int z) {
            CollisionCell* cell = landscape->GetCollisionCell(x, z);
            if (cell && cell->m_obstacles)
                for (GeomUserData* record : *cell->m_obstacles)
                    record->DebugDraw();
        });
    // Unlike the obstacles above, this part needs no landscape and is not limited to the visible
    // cells: it goes through the whole container.
    ForEachOfClasses({"PhysicObj"}, [](Obj* object) {
        if (PhysicObj* physic = dynamic_cast<PhysicObj*>(object))
            physic->DebugDrawIntersection();
    });
}

// The ray from the camera through the cursor, marked where it first meets
// a unit or the ground.
void DrawMouseTrace(ServerHost* host, RenderDevice* device, SceneGraph* scene)
{
    CVector cursor;
    if (!scene || !device->GetCursorPoint(&cursor))
        return;
    const CVector start = device->GetCameraPosition();
    CVector direction = cursor - start;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negation so that a NaN length is turned away along with zero, before the
    // division below.
    if (!(length > 0.0f))
        return;
    // Stretches the ray to kMouseTraceLength whatever the cursor point's distance: an offset of
    // (3, 0, 4) has length 5, is scaled by 4000 and becomes (12000, 0, 16000).
    direction = direction * (kMouseTraceLength / length);
    TraceKindSet kinds;
    // g_Kernel needs no test here: the mouse switch can only be on when a client was found, and
    // the client comes from the kernel. A class the kernel does not find is left out of the set.
    for (const char* name : {"SgGameUnitNode", "Landscape"})
        if (const rtClass* record = g_Kernel->FindClass(CStr(name)))
            kinds.insert(record);
    CVector hit;
    if (scene->TraceLine(hit, start, start + direction, kinds, 0))
        DrawPoint(host, hit, kYellow, kHitMarkerSize);
}

}  // namespace

void DynamicScene::DebugRender()
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    const Switches on = ReadSwitches(client);
    const bool cinematic = host && host->IsCinematicPathShown();
    // A device implies a host, so the code below uses host untested. The cinematic path has no
    // switch of its own and keeps the pass going when all the switches are off.
    if (!device || (!on.Any() && !cinematic))
        return;
    // Paired with RestoreDeviceStateA at the end; a return added between the two would leave the
    // debug state set on the device.
    device->SetDeviceStateA(0);
    device->SetTexture(0, -1, -1.0);

    if (on.waypoints)
        for (const Way& way : m_ways)
            DrawWayTree(host, way.m_root);
    DrawObjectViews(on);
    SceneGraph* scene = GetSceneGraph();
    const int radius = VisibleRadius(client);
    if (on.passMap)
        if (const Map* map = Map::GetInstance())
            ForEachVisibleCell(scene, radius, [&](int x, int z) { DrawPassMapCell(host, client, *map, x, z); });
    if (on.playerPassMap)
        if (const PlayerPassMap* map = g_Server ? g_Server->GetPlayerPassMap() : nullptr)
            ForEachVisibleCell(scene, radius,
                               [&](int x, int z) { DrawPlayerPassMapCell(host, client, *map, x, z); });
    if (on.obstacles)
        DrawObstacles(scene, LandscapeOf(ServerWorld()), radius);
    if (on.mouse)
        DrawMouseTrace(host, device, scene);
    if (cinematic)
        host->DrawCinematicPath();

    device->RestoreDeviceStateA();
}
