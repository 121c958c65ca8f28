// Geom: the links of a geom's object id into the current level's collision
// cells. Relinking touches the cells only when the geom crossed a cell
// border; with 128-unit cells most moves do not.
#include "core/GeomRay.h"

#include "landscape/Landscape.h"
#include "scene/NameIndexRegistry.h"
#include "scene/servers/ServerHost.h"

namespace {

Landscape* CurrentLandscape()
{
    return LandscapeOf(ServerWorld());
}

// The counter is set up by the physics objects' start-up; the wrappers only
// count into it.
void CountRelink()
{
    static StatCounterRef kept("relinks to collision cells");
    ServerHost* host = GetServerHost();
    if (StatCounter* counter = kept.Get(host ? host->GetStatistics() : nullptr, false))
        ++counter->value;
}

template <class Visit>
void ForEachCell(const GeomCellRect& rect, Visit visit)
{
    Landscape* land = CurrentLandscape();
    if (!land)
        return;
    for (int z = rect.z0; z <= rect.z1; ++z)
        for (int x = rect.x0; x <= rect.x1; ++x)
            if (CollisionCell* cell = land->GetCollisionCell(x, z))
                visit(*cell);
}

}  // namespace

GeomCellRect Geom::ComputeCellRect() const
{
    CountRelink();
    Landscape* land = CurrentLandscape();
    if (!land || land->GetLevelSize() <= 0)
        return GeomCellRect();
    dReal b[6];
    dGeomGetAABB(m_geom, b);
    return CellRectOfBox(b[0], b[4], b[1], b[5], land->GetLevelSize());
}

void Geom::LinkToCells(int32_t id, const GeomCellRect* rect)
{
    if (id == -1)
        return;
    m_cellRect = rect ? *rect : ComputeCellRect();
    ForEachCell(m_cellRect, [id](CollisionCell& cell) { cell.AddObjectId(id); });
}

void Geom::UnlinkFromCells(int32_t id)
{
    if (id == -1)
        return;
    ForEachCell(m_cellRect, [id](CollisionCell& cell) { cell.RemoveObjectId(id); });
}

void Geom::RelinkToCells(int32_t id)
{
    const GeomCellRect rect = ComputeCellRect();
    if (rect == m_cellRect)
        return;
    UnlinkFromCells(id);
    LinkToCells(id, &rect);
}

void Geom::MarkCellsChanged()
{
    ForEachCell(m_cellRect, [](CollisionCell& cell) { cell.m_dirty = true; });
}
