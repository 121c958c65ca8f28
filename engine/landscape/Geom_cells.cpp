// Geom: the links of a geom's object id into the current level's collision
// cells. Relinking touches the cells only when the geom crossed a cell
// border; with 128-unit cells most moves do not. A crossing visits each
// cell of the old and the new rectangle once: a cell in both keeps the id
// (added again, which finds it), so the common case of a geom coming to lie
// over a border, or leaving one, edits one cell's ids, not three.
#include "core/GeomRay.h"

#include "landscape/CollisionCell.h"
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

// visit(cell, x, z) for every cell of the rectangle that the level has.
template <class Visit>
void ForEachCell(Landscape* land, const GeomCellRect& rect, Visit visit)
{
    if (!land)
        return;
    for (int z = rect.z0; z <= rect.z1; ++z)
        for (int x = rect.x0; x <= rect.x1; ++x)
            if (CollisionCell* cell = land->GetCollisionCell(x, z))
                visit(*cell, x, z);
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
    ForEachCell(CurrentLandscape(), m_cellRect, [id](CollisionCell& cell, int, int) { cell.AddObjectId(id); });
}

void Geom::UnlinkFromCells(int32_t id)
{
    if (id == -1)
        return;
    ForEachCell(CurrentLandscape(), m_cellRect, [id](CollisionCell& cell, int, int) { cell.RemoveObjectId(id); });
}

void Geom::RelinkToCells(int32_t id)
{
    const GeomCellRect rect = ComputeCellRect();
    if (rect == m_cellRect || id == -1)
        return;
    // What unlinking from the old rectangle and linking into the new one
    // leaves, each cell visited once. At many geoms the cells are long out
    // of the caches: every cell's lines are asked for before the first is
    // read, so that the crossing waits about once, not once for each cell.
    Landscape* land = CurrentLandscape();
    ForEachCell(land, m_cellRect, [](CollisionCell& cell, int, int) { cell.RequestIdLines(); });
    ForEachCell(land, rect, [this](CollisionCell& cell, int x, int z) {
        if (!CellRectCovers(m_cellRect, x, z))
            cell.RequestIdLines();
    });
    ForEachCell(land, m_cellRect, [id, &rect](CollisionCell& cell, int x, int z) {
        if (!CellRectCovers(rect, x, z))
            cell.RemoveObjectId(id);
    });
    m_cellRect = rect;
    ForEachCell(land, rect, [id](CollisionCell& cell, int, int) { cell.AddObjectId(id); });
}

void Geom::MarkCellsChanged()
{
    ForEachCell(CurrentLandscape(), m_cellRect, [](CollisionCell& cell, int, int) { cell.m_dirty = true; });
}
