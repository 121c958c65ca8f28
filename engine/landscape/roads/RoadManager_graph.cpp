// RoadManager: links, twins, piece types and the covered-cell table.
#include "landscape/roads/RoadManager.h"

#include "models/AnimatedModel.h"
#include "core/GeomObject.h"
#include "core/Log.h"
#include "landscape/Landscape.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace {

typedef RoadVector<RoadNode*> NodeList;

// Only direct children of the root are listed, and a null root gives an empty list. FindTwins and
// the name lookup in BuildGraph both depend on the child order kept here to choose between
// candidates.
void CollectNodes(const RoadNode* root, NodeList& out)
{
    out.clear();
    for (Object* child = root ? root->GetFirstChild() : nullptr; child; child = child->GetNextSibling())
        if (RoadNode* node = dynamic_cast<RoadNode*>(child))
            out.push_back(node);
}

// The 1-unit square of a coordinate; positions far outside any level (or
// not numbers) share the outermost squares, where the exact distance test
// still decides.
int GridCell(float v)
{
    // The negated test also catches NaN, which fails every comparison. Both limits keep the cast
    // within int and leave room for FindTwins to step one cell further: 1000000001 still fits in
    // 32 bits.
    if (!(v > -1.0e9f))
        return -1000000000;
    if (v > 1.0e9f)
        return 1000000000;
    return static_cast<int>(std::floor(v));
}

int64_t GridKey(int x, int z)
{
    // z goes through uint32_t so that a negative value does not sign-extend over the half that
    // holds x: cell (0, -1) gives 0x00000000FFFFFFFF, distinct from (-1, -1).
    return int64_t((uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(z)));
}

// Twins: a node's twin is the last node in child order closer than 1 unit
// (the outcome of setting both twins for every ordered close pair in turn).
// A grid of 1-unit squares over x and z finds the candidates.
void FindTwins(const NodeList& nodes)
{
    std::unordered_map<int64_t, RoadVector<int32_t>> grid;
    grid.reserve(nodes.size() * 2);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i]->m_twin = nullptr;
        const CVector& p = nodes[i]->m_org;
        grid[GridKey(GridCell(p.x), GridCell(p.z))].push_back(int32_t(i));
    }
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const CVector& p = nodes[i]->m_org;
        int cx = GridCell(p.x), cz = GridCell(p.z);
        int32_t best = -1;
        // Points closer than 1 unit differ by at most one cell on each axis, so these nine squares
        // hold every candidate: x 3.9 and 4.8 lie in cells 3 and 4. Height is not in the key and
        // counts only in the distance test.
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx)
            {
                auto found = grid.find(GridKey(cx + dx, cz + dz));
                if (found == grid.end())
                    continue;
                for (int32_t j : found->second)
                {
                    // Keeping the highest index makes the result independent of the order in which
                    // squares are visited. Twins need not be mutual: with nodes 0, 1 and 2 at one
                    // spot, 0 and 1 get 2, while 2 gets 1.
                    if (size_t(j) == i || j < best)
                        continue;
                    const CVector& q = nodes[size_t(j)]->m_org;
                    float ex = p.x - q.x, ey = p.y - q.y, ez = p.z - q.z;
                    if (ex * ex + ey * ey + ez * ez < 1.0f)
                        best = j;
                }
            }
        if (best >= 0)
            nodes[i]->m_twin = nodes[size_t(best)];
    }
}

// Junctions first: straight pieces and ends copy their seam vertices
// from the junctions they join.
void BuildInSeamOrder(RoadManager& manager, const NodeList& nodes)
{
    for (RoadNode* node : nodes)
        if (node->m_type == ROAD_JUNCTION4 || node->m_type == ROAD_JUNCTION3)
            manager.BuildNodeGeometry(node);
    for (RoadNode* node : nodes)
        if (node->m_type == ROAD_END)
            manager.BuildNodeGeometry(node);
    for (RoadNode* node : nodes)
        if (node->m_type == ROAD_STRAIGHT)
            manager.BuildNodeGeometry(node);
}

}  // namespace

AnimatedModel* RoadManager::GetNodeModel(const RoadNode* node) const
{
    Roadset* set = node ? GetRoadset(node->m_roadsetIndex) : nullptr;
    if (!set || node->m_type < 0 || node->m_type >= ROAD_TYPE_COUNT)
        return nullptr;
    const RoadVector<AnimatedModel*>& models = set->m_models[node->m_type];
    if (node->m_modelNum < 0 || size_t(node->m_modelNum) >= models.size())
        return nullptr;
    // Edge tables are built for every model a roadset holds.
    if (size_t(node->m_modelNum) >= set->m_edges[node->m_type].size() ||
        size_t(node->m_modelNum) >= set->m_coincident[node->m_type].size())
        return nullptr;
    return models[size_t(node->m_modelNum)];
}

// The node must not be null and its m_type must already be a valid piece type, because the type
// indexes the roadset's lists directly.
bool RoadManager::HasModel(const RoadNode* node) const
{
    Roadset* set = GetRoadset(node->m_roadsetIndex);
    if (!set)
    {
        KLOG(18, CStr("RoadManager: road node ") + node->GetName() + " names no loaded roadset \"" +
                     node->m_roadsetName + "\" and gets no piece");
        return false;
    }
    if (set->m_models[node->m_type].empty())
    {
        KLOG(18, CStr("RoadManager: roadset ") + set->m_name + " has no model of type " + CStr(node->m_type) +
                     " for road node " + node->GetName());
        return false;
    }
    return true;
}

void RoadManager::BuildGraph()
{
    NodeList nodes;
    CollectNodes(m_roadRoot, nodes);
    // All twins are needed before the loop below, since a node's type also depends on the twin of
    // its forward neighbour, which may come later in the list.
    FindTwins(nodes);
    // Links resolve to the first node of the name.
    std::unordered_map<std::string, RoadNode*> byName;
    byName.reserve(nodes.size() * 2);
    for (RoadNode* node : nodes)
        byName.emplace(std::string(node->GetName().c_str(), size_t(node->GetName().length())), node);

    for (RoadNode* q : nodes)
    {
        q->m_manager = this;
        int count = 0;
        for (int k = 0; k < ROAD_LINK_COUNT; ++k)
        {
            // A slot without a name, or with a name no node has, stays null and adds nothing to
            // the count that picks the piece type.
            q->m_links[k] = nullptr;
            const CStr& name = q->m_linkNames[k];
            if (name.empty())
                continue;
            auto found = byName.find(std::string(name.c_str(), size_t(name.length())));
            if (found == byName.end())
                continue;
            q->m_links[k] = found->second;
            ++count;
        }
        // The test below reads f's link name, not its pointer, because f may not have been
        // resolved yet in this loop. In a chain A, B, C that stops at C, B has two links, loses
        // the one to C and becomes an end piece.
        RoadNode* f = q->m_links[ROAD_FWD_Z];
        // A piece that leads into an end piece counts that link as missing.
        if (f && f->m_linkNames[ROAD_FWD_Z].empty())
            --count;
        q->m_reversed = false;
        switch (count)
        {
        case 1:
            q->m_type = ROAD_END;
            // Both links can be present with a count of 1 only when the forward one was discounted
            // above, so this mirrors the piece that runs into an end and leaves a node with a
            // single link unmirrored.
            q->m_reversed = f && q->m_links[ROAD_BACK_Z];
            break;
        case 2:
            q->m_type = ROAD_STRAIGHT;
            break;
        case 3:
        {
            q->m_type = ROAD_JUNCTION3;
            // The sign of the cross product in the x-z plane tells on which side of the line from
            // c to d the point s lies. With c at (-10, 0), d at (10, 0) and s at (0, 5) it is 0 *
            // 10 - 5 * 20 = -100, so the piece is reversed; s at (0, -5) gives +100 and it is not.
            // A null s leaves the flag false.
            RoadNode* s = q->m_links[ROAD_BACK_Z] ? f : q;
            RoadNode* c = q->m_links[ROAD_FWD_X];
            RoadNode* d = q->m_links[ROAD_BACK_X];
            if (c && d && s &&
                (d->m_org.z - c->m_org.z) * (s->m_org.x - c->m_org.x) -
                        (s->m_org.z - c->m_org.z) * (d->m_org.x - c->m_org.x) <
                    0)
                q->m_reversed = true;
            break;
        }
        case 4:
            q->m_type = ROAD_JUNCTION4;
            break;
        default:
            q->m_type = ROAD_END;
            break;
        }
        // A twin can stand in for a missing link, as RoadNode::TwinPoint does for the curve, so a
        // twin at either end of the piece overrides the type found by counting.
        if (q->m_twin || (f && f->m_twin))
        {
            q->m_type = ROAD_STRAIGHT;
            q->m_reversed = false;
        }
        // Nodes without a roadset or a model of their type are left before
        // any list is indexed; they get no piece.
        if (!HasModel(q))
            continue;
        Roadset* set = m_roadsets[size_t(q->m_roadsetIndex)];
        const RoadVector<AnimatedModel*>& models = set->m_models[q->m_type];
        // HasModel has ensured at least one model, so the last index is valid. With three models,
        // number 7 becomes 2.
        if (q->m_modelNum > int(models.size()) - 1)
            q->m_modelNum = int(models.size()) - 1;
        int sets = static_cast<int>(models[size_t(q->m_modelNum)]->m_skins.size());
        // A skin number equal to the count draws with the first set.
        if (q->m_skinNumber > sets)
            q->m_skinNumber = sets;
        // RoadNode::JoinPointToward places side roads with these offsets, so they must be filled
        // in before curves are evaluated. A node skipped above keeps the values it had.
        q->m_leftOffset = set->m_minX[q->m_type];
        q->m_rightOffset = set->m_maxX[q->m_type];
    }
}

void RoadManager::BuildAll()
{
    BuildGraph();
    NodeList nodes;
    CollectNodes(m_roadRoot, nodes);
    BuildInSeamOrder(*this, nodes);
    BuildCoveredCells();
}

void RoadManager::RebuildNodes(const RoadVector<RoadNode*>& nodes, bool relink)
{
    // Relinking covers the whole network, so it can also change the type of nodes outside the
    // given list. Without it the existing links and types are used as they stand.
    if (relink)
        BuildGraph();
    for (RoadNode* node : nodes)
        ReleaseNodeGeom(node);
    BuildInSeamOrder(*this, nodes);
    BuildCoveredCells();
}

int RoadManager::LandSize() const
{
    return m_landscape ? m_landscape->GetLevelSize() : 0;
}

void RoadManager::BuildCoveredCells()
{
    delete[] m_coveredCells;
    m_coveredCells = nullptr;
    const int L = LandSize();
    m_coveredSize = L;
    m_coveredCells = new RoadVector<RoadNode*>[size_t(L > 0 ? L * L : 0)];
    NodeList nodes;
    CollectNodes(m_roadRoot, nodes);
    auto cell = [L](float v) {
        float c = v * (1.0f / 128.0f);
        // Clamped before the conversion, which a value beyond int cannot take.
        if (!(c > 0))
            return 0;
        // With L = 16, a coordinate of 300 gives 2.34 and cell 2, while 5000 gives 39.06 and is
        // held at 15.
        return c >= float(L - 1) ? L - 1 : static_cast<int>(c);
    };
    for (RoadNode* node : nodes)
    {
        // LandSize is 0 without a landscape, so passing this test also means m_landscape can be
        // used below.
        if (!node->m_geom || L <= 0)
            continue;
        int col0 = cell(node->m_boxMin.x), row0 = cell(node->m_boxMin.z);
        int col1 = cell(node->m_boxMax.x), row1 = cell(node->m_boxMax.z);
        // UnlinkGeomFromCells later walks the rectangle kept in the mesh, so it must match the
        // cells filled below.
        node->m_geom->SetCellBounds(col0, row0, col1, row1);
        for (int col = col0; col <= col1; ++col)
            for (int row = row0; row <= row1; ++row)
            {
                if (CollisionCell* c = m_landscape->GetCollisionCell(col, row))
                    c->m_geoms.insert(node->m_geom);
                m_coveredCells[size_t(col + row * L)].push_back(node);
            }
    }
}

const RoadVector<RoadNode*>* RoadManager::GetCoveredCell(int col, int row) const
{
    // The returned pointer refers into the table and is dead after the next BuildCoveredCells,
    // which deletes the array.
    if (!m_coveredCells || col < 0 || row < 0 || col >= m_coveredSize || row >= m_coveredSize)
        return nullptr;
    return &m_coveredCells[size_t(col + row * m_coveredSize)];
}

void RoadManager::UnlinkGeomFromCells(RoadNode* node)
{
    GeomObjectRoad* geom = node ? node->m_geom : nullptr;
    if (!geom || !m_landscape)
        return;
    // m_cellRect holds first column, first row, last column and last row, with both ends included.
    // Going by this rectangle finds the right cells even if the node's box has changed since.
    for (int col = geom->m_cellRect[0]; col <= geom->m_cellRect[2]; ++col)
        for (int row = geom->m_cellRect[1]; row <= geom->m_cellRect[3]; ++row)
            if (CollisionCell* cell = m_landscape->GetCollisionCell(col, row))
                cell->m_geoms.erase(geom);
}

void RoadManager::ReleaseNodeGeom(RoadNode* node)
{
    if (!node || !node->m_geom)
        return;
    // The cells refer to the mesh by pointer, so it must be taken out of them before it is
    // deleted. The covered-cell table holds nodes instead and goes on listing this one until it is
    // rebuilt.
    UnlinkGeomFromCells(node);
    node->m_geom->Release();
    delete node->m_geom;
    node->m_geom = nullptr;
    // The positions were the mesh's.
    node->m_positions = nullptr;
}

void RoadManager::ReleaseGeoms()
{
    NodeList nodes;
    CollectNodes(m_roadRoot, nodes);
    for (RoadNode* node : nodes)
        ReleaseNodeGeom(node);
}

bool RoadManager::Validate() const
{
    NodeList nodes;
    CollectNodes(m_roadRoot, nodes);
    // With the current nodes in a map, a link is checked by address alone, without reading through
    // a pointer that may be stale.
    std::unordered_map<const RoadNode*, int> members;
    for (RoadNode* node : nodes)
        members[node] = 1;
    for (RoadNode* node : nodes)
    {
        for (RoadNode* link : node->m_links)
            if (link && !members.count(link))
                return false;
        if (node->m_twin && (!members.count(node->m_twin) || node->m_twin == node))
            return false;
        if (node->m_type < 0 || node->m_type >= ROAD_TYPE_COUNT)
            return false;
        if (node->m_geom && !GetNodeModel(node))
            return false;
        if (node->m_geom && node->m_geom->m_roadNode != node)
            return false;
    }
    return true;
}
