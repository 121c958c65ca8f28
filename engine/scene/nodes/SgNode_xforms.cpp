// SgNode transforms: the update pass that turns position, scale and
// rotation into matrices, boxes and the bounding sphere; the matrix a node
// is drawn with; the node's rectangle of scene cells.
#include "scene/SgNode.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "scene/SceneTerrain.h"
#include "scene/NameIndexRegistry.h"
#include "scene/SceneCell.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstring>

namespace {

SceneTerrain* CurrentLandscape()
{
    SceneWorld* world = ServerWorld();
    return world ? world->GetLandscape() : nullptr;
}

void AddStatisticsLine(const CStr& line)
{
    ServerHost* host = GetServerHost();
    if (NameIndexRegistry* stats = host ? host->GetStatistics() : nullptr)
        stats->AddLine(line);
}

// Length of one column of the upper 3x3 part; the translation row is left out.
float ColumnLength(const CMatrix& m, int column)
{
    float x = m.m[0][column], y = m.m[1][column], z = m.m[2][column];
    return std::sqrt(x * x + y * y + z * z);
}

// Sound sources and sprites are drawn at their place whatever their size:
// they do not widen the box a parent is picked and culled by.
bool GrowsParentBox(const Object* child)
{
    return !child->IsKindOf("SgSoundSourceNode") && !child->IsKindOf("SgSpriteNode");
}

// Wind sway shared by every windy item drawn in one frame.
CMatrix g_windMatrix = CMatrix::Identity();
// No frame has the number -1, so the first call always builds the matrix, even in frame 0.
int64_t g_windFrame = -1;

// Rebuilt once per frame number, so all windy items of a frame sway together. Without a timer the
// time stays 0, which gives a fixed lean in y and none in x.
const CMatrix& WindMatrix()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    int64_t frame = timer ? timer->m_frameCount : 0;
    if (frame != g_windFrame)
    {
        g_windFrame = frame;
        long double t = timer ? timer->m_seconds : 0.0;
        long double s = std::sin(t), c = std::cos(t);
        g_windMatrix = CMatrix::Identity();
        // Row 2 shifts x and y in proportion to z, and row 3 adds a constant shift. A point at z =
        // 10 moves in x by sin(t) * (0.1 + 0.25).
        g_windMatrix.m[2][0] = static_cast<float>(s * 0.01L);
        g_windMatrix.m[2][1] = static_cast<float>(c * 0.01L);
        g_windMatrix.m[3][0] = static_cast<float>(s * 0.25L);
        g_windMatrix.m[3][1] = static_cast<float>(c * 0.25L);
    }
    return g_windMatrix;
}

}  // namespace

// Works down and then back up: own box and matrices first, then the children, which need this
// world matrix, and last the subtree box and sphere, which need the children's finished boxes.
// With checkChanged, subtrees that are neither marked nor forced are skipped.
int SgNode::UpdateXForms(bool checkChanged, bool force)
{
    // The pass starts at the root, so its counters begin again here and are reported when the root
    // is done.
    if (m_isRoot)
        s_xformCalls = s_xformChecks = 0;
    ++s_xformCalls;
    bool boxChanged = (m_changes & SGNODE_CHANGED_SCALE) || m_boxDirty;
    // Saved now because the flag may be cleared before the children are visited, while the subtree
    // box below still depends on it.
    bool wasMarked = m_changed;
    if (boxChanged)
    {
        // The box is rebuilt unscaled before each scaling. Multiplying the old one again would let
        // the scale pile up: a half size of 1 at scale 3 would become 3, then 9.
        UpdateBoundingBox();
        for (int k = 0; k < 3; ++k)
        {
            float s = k == 0 ? m_scale.x : k == 1 ? m_scale.y : m_scale.z;
            m_box.v[k] *= s;
            m_box.v[k + 3] *= s;
        }
        m_boxDirty = false;
    }
    bool transformChanged = m_changes != 0;
    if (transformChanged)
    {
        m_changes = 0;
        // The terrain height is added to a copy. With m_position.y at 2 over ground at 30 the node
        // stands at 32, and the stored 2 remains an offset for the next pass.
        CVector p = m_position;
        if (m_onGround)
            if (SceneTerrain* land = CurrentLandscape())
                p.y += land->GetHeightClamped(p.x, p.z, -1, 1);
        m_localMatrix.SetFromQuaternionAndPosition(m_rotation, p);
        // Scaling the rows applies the scale along the node's own axes, before its rotation.
        for (int j = 0; j < 3; ++j)
        {
            m_localMatrix.m[0][j] *= m_scale.x;
            m_localMatrix.m[1][j] *= m_scale.y;
            m_localMatrix.m[2][j] *= m_scale.z;
        }
        // Each descendant's world matrix is built on this one, so the whole subtree has to follow
        // even where nothing in it changed.
        force = true;
    }
    SgNode* parent = KindCast<SgNode>(m_parent);
    if (transformChanged || force)
    {
        m_worldMatrix = parent ? m_localMatrix * parent->m_worldMatrix : m_localMatrix;
        m_worldPosition = CVector(m_worldMatrix.m[3][0], m_worldMatrix.m[3][1], m_worldMatrix.m[3][2]);
        if (parent && parent->m_isRoot)
            m_worldRotation = m_rotation;
        else
        {
            CMatrix r = m_worldMatrix;
            const float scale[3] = {m_scale.x, m_scale.y, m_scale.z};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    r.m[i][j] /= scale[j];
            m_worldRotation.FromMatrix(r);
            // A quaternion of zero length cannot be normalized, so the default one takes its
            // place.
            if (m_worldRotation.Norm() == 0.0f)
                m_worldRotation = Quaternion();
            else
                m_worldRotation.Normalize();
        }
        if (SceneTerrain* land = CurrentLandscape())
            land->UpdateNodeGeomTransforms(this);
    }
    // Skipping is sound only because the setters mark all ancestors of a changed node; a change
    // made without those marks would not be reached in a checked pass.
    if (!checkChanged || m_changed || force)
    {
        if (checkChanged)
            m_changed = false;
        for (Object* c = m_firstChild; c; c = c->GetNextSibling())
            if (c->IsKindOf(GetStaticClass()))
            {
                if (checkChanged)
                    ++s_xformChecks;
                static_cast<SgNode*>(c)->UpdateXForms(checkChanged, force);
            }
    }
    if (boxChanged || wasMarked)
    {
        // Starts from the node's own box and widens it by each child's, shifted by the child's
        // position: a child at x = 5 with a box from -1 to 1 contributes 4 to 6. The root keeps
        // only its own box.
        m_subtreeBox = m_box;
        if (!m_isRoot)
            for (Object* c = m_firstChild; c; c = c->GetNextSibling())
            {
                if (!c->IsKindOf(GetStaticClass()) || !GrowsParentBox(c))
                    continue;
                const SgNode* child = static_cast<const SgNode*>(c);
                const float offset[3] = {child->m_position.x, child->m_position.y, child->m_position.z};
                for (int k = 0; k < 3; ++k)
                {
                    m_subtreeBox.v[k] = std::fmin(m_subtreeBox.v[k], child->m_subtreeBox.v[k] + offset[k]);
                    m_subtreeBox.v[k + 3] = std::fmax(m_subtreeBox.v[k + 3], child->m_subtreeBox.v[k + 3] + offset[k]);
                }
            }
        CVector diagonal = m_subtreeBox.Max() - m_subtreeBox.Min();
        // Half the diagonal reaches every corner from the middle: a box of 2 by 2 by 1 has a
        // diagonal of 3 and a radius of 1.5.
        m_boundRadius = diagonal.Length() * 0.5f;
    }
    // Only the rotation is applied to the box centre, because the scale is already in the box.
    // This runs on every visit, so the sphere also follows a node whose box did not change.
    CMatrix rotation;
    rotation.SetFromQuaternionAndPosition(m_worldRotation, CVector(0, 0, 0));
    CVector c = (m_subtreeBox.Min() + m_subtreeBox.Max()) * 0.5f;
    m_boundCentre = m_worldPosition + CVector(c.x * rotation.m[0][0] + c.y * rotation.m[1][0] + c.z * rotation.m[2][0],
                                              c.x * rotation.m[0][1] + c.y * rotation.m[1][1] + c.z * rotation.m[2][1],
                                              c.x * rotation.m[0][2] + c.y * rotation.m[1][2] + c.z * rotation.m[2][2]);
    // Applies to the exact class only; derived kinds keep their own box. A plain node takes over
    // its subtree's box, which makes it pickable by its children, with the scale divided out
    // because IntersectRay combines m_box with the world matrix.
    if (GetClass() == GetStaticClass())
        for (int k = 0; k < 3; ++k)
        {
            float length = ColumnLength(m_worldMatrix, k);
            m_box.v[k] = m_subtreeBox.v[k] / length;
            m_box.v[k + 3] = m_subtreeBox.v[k + 3] / length;
        }
    if (m_isRoot)
    {
        AddStatisticsLine(CStr("UpdateXForm checks = ") + CStr(s_xformChecks));
        AddStatisticsLine(CStr("UpdateXForms = ") + CStr(s_xformCalls));
    }
    return 1;
}

// Adds the wind sway if the server reports the item as windy; windy stays 0 when the query is not
// answered. The low two bits of flags choose the order: 1 puts m after the node's matrix, 2 before
// it, and 0 or 3 ignore m.
CMatrix& SgNode::GetRenderMatrix(CMatrix& out, int flags, const CMatrix& m)
{
    int32_t windy = 0;
    ResourceServer* server = GetServer();
    bool wind = server && m_itemId != -1 && server->QueryItem(m_itemId, 1, &windy) && windy != 0;
    CMatrix base = wind ? WindMatrix() * m_worldMatrix : m_worldMatrix;
    switch (flags & 3)
    {
    case 1:
        out = base * m;
        break;
    case 2:
        out = m * base;
        break;
    default:
        out = base;
        break;
    }
    return out;
}

// Covers the square around the bounding sphere in x and z, corners included. The sphere comes from
// UpdateXForms, so the result is only as recent as the last pass.
void SgNode::GetCellRect(int& x0, int& z0, int& x1, int& z1) const
{
    float r = m_boundRadius;
    x0 = CellOfCoordinate((m_boundCentre.x - r));
    z0 = CellOfCoordinate((m_boundCentre.z - r));
    x1 = CellOfCoordinate((m_boundCentre.x + r));
    z1 = CellOfCoordinate((m_boundCentre.z + r));
}

// A node without a stored rectangle counts as changed, so that it gets linked. Movement within the
// same cells returns false.
bool SgNode::CellRectChanged() const
{
    if (!m_cellRect)
        return true;
    int x0, z0, x1, z1;
    GetCellRect(x0, z0, x1, z1);
    return x0 != m_cellRect->x0 || z0 != m_cellRect->z0 || x1 != m_cellRect->x1 || z1 != m_cellRect->z1;
}
