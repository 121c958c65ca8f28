/*
 * Reads and writes a road point as XML attributes and works out the curve through it and its
 * neighbours. Reading stores link names, not pointers; the links and side offsets the curve uses
 * are filled in by RoadManager::BuildGraph, which therefore has to run first. A curve point is
 * computed from the node's position and three neighbouring points, and a junction may answer such
 * a request with a point on its own curve, so the methods call each other across nodes. A flag in
 * each node ends that recursion when the links form a loop.
 */
#include "landscape/roads/RoadNode.h"

#include "models/AnimatedModel.h"
#include "core/GeomObject.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeRender.h"
#include "landscape/roads/RoadManager.h"

#include <cmath>

IMPLEMENT_RTCLASS(RoadNode, Object, nullptr)

namespace {

const char* const kLinkAttributes[ROAD_LINK_COUNT] = {"FwdZLink", "BackZLink", "FwdXLink", "BackXLink"};

using landscape_render::Device;

// "%f %f %f": as many leading numbers as the text holds are stored.
void ReadThreeFloats(const char* text, CVector& out)
{
    float* fields[3] = {&out.x, &out.y, &out.z};
    const char* at = text;
    for (float* field : fields)
    {
        float value = 0;
        // A field is written only after its number was read, so "12 5" sets x and y and leaves z
        // as it was.
        if (ScanFloat(at, value, &at) != 1)
            return;
        *field = value;
    }
}

}  // namespace

RoadNode::RoadNode() {}

RoadNode::~RoadNode()
{
    RenderDevice* device = Device();
    if (device && m_vertexBuffer.IsValid())
        device->ReleaseMeshVertexBuffer(&m_vertexBuffer);
    if (device && m_indexBuffer.IsValid())
        device->ReleaseMeshIndexBuffer(&m_indexBuffer);
}

Object* RoadNode::Clone()
{
    return new RoadNode;
}

bool RoadNode::ReadFromXmlNode(XmlDocument*, XmlNode* node)
{
    for (int k = 0; k < ROAD_LINK_COUNT; ++k)
        XmlGetAttributeString(m_linkNames[k], node, kLinkAttributes[k]);
    if (node && !node->IsNull())
    {
        CStr name;
        if (XmlGetAttributeString(name, node, "name"))
            SetName(name);
        XmlGetAttributeString(m_roadsetName, node, "roadset");
        int value = 0;
        if (ReadIntAttribute(value, node, "skinNumber") && value >= 0)
            m_skinNumber = value;
        if (const char* org = node->GetAttribute("org"))
            ReadThreeFloats(org, m_org);
        XmlGetAttributeBool(m_asCliff, node, "AsCliff");
        // Negative numbers are ignored and the earlier value stays, because BuildGraph limits the
        // model number only from above before using it as an index.
        if (ReadIntAttribute(value, node, "ModelNum") && value >= 0)
            m_modelNum = value;
    }
    if (!m_asCliff)
    {
        // Road pieces take their heights from the terrain.
        m_org.y = 0;
    }
    else if (std::fabs(m_org.y) < 0.1f && std::fabs(m_org.x) < 1.0e6f && std::fabs(m_org.z) < 1.0e6f && m_manager &&
             m_manager->GetLandscape())
    {
        // A cliff set at height 0 sits half its straight model's height
        // into the ground under it.
        Roadset* set = m_manager->GetRoadset(m_manager->FindRoadset(m_roadsetName));
        // The piece type is not known until the links are resolved, so the straight model supplies
        // the height. The model number needs its own range check here because BuildGraph clamps it
        // only later.
        if (set && m_modelNum >= 0 && m_modelNum < int(set->m_models[ROAD_STRAIGHT].size()))
        {
            const AnimatedModel* model = set->m_models[ROAD_STRAIGHT][size_t(m_modelNum)];
            // With the ground at 40 and a model box from 0 to 12, the height becomes 40 - 6 = 34.
            m_org.y = m_manager->GetLandscape()->GetHeight(m_org.x, m_org.z) -
                      0.5f * (model->m_boxMax.y - model->m_boxMin.y);
        }
    }
    return true;
}

bool RoadNode::SaveToXmlNode(XmlDocument*, XmlNode* node)
{
    if (!node)
        return false;
    node->SetAttribute("class", GetClassName());
    node->SetAttribute("name", GetName().c_str());
    CStr roadset = m_manager ? m_manager->GetRoadsetName(m_roadsetIndex) : CStr();
    node->SetAttribute("roadset", roadset.c_str());
    node->SetAttribute("skinNumber", CStr(m_skinNumber).c_str());
    // The names are written rather than the resolved pointers, so a link whose target was not
    // found is still saved.
    for (int k = 0; k < ROAD_LINK_COUNT; ++k)
        if (!m_linkNames[k].empty())
            node->SetAttribute(kLinkAttributes[k], m_linkNames[k].c_str());
    char number[3][64];
    FormatFixed(number[0], sizeof number[0], m_org.x, 3);
    FormatFixed(number[1], sizeof number[1], m_org.y, 3);
    FormatFixed(number[2], sizeof number[2], m_org.z, 3);
    CStr org = CStr(number[0]) + " " + number[1] + " " + number[2];
    node->SetAttribute("org", org.c_str());
    node->SetAttribute("ModelNum", CStr(m_modelNum).c_str());
    if (m_asCliff)
        node->SetAttribute("AsCliff", "1");
    return true;
}

bool RoadNode::JoinPointToward(const RoadNode* m, bool fromBack, CVector& out) const
{
    // A node asks its backward neighbour with fromBack true, and that neighbour faces it when its
    // own forward link leads there. m must not be null, or an empty slot would match it. When the
    // result is false, out is untouched and the callers keep their default.
    const RoadNode* along = fromBack ? m_links[ROAD_FWD_Z] : m_links[ROAD_BACK_Z];
    if (along == m)
    {
        out = m_org;
        return true;
    }
    // A side road starts or ends at the middle of the junction's piece,
    // moved to the junction model's side.
    if (m_links[ROAD_BACK_X] == m)
    {
        out = GetCurvePoint(0.5f, m_rightOffset);
        return true;
    }
    if (m_links[ROAD_FWD_X] == m)
    {
        out = GetCurvePoint(0.5f, m_leftOffset);
        return true;
    }
    return false;
}

bool RoadNode::TwinPoint(CVector& out) const
{
    const RoadNode* w = m_twin;
    if (!w)
        return false;
    // The neighbours link to the twin, not to this node, so the twin is passed as the one asking.
    // If A leads to B, C leads to D, and B and C are twins, B's next point is D and C's previous
    // point is A.
    if (RoadNode* b = w->m_links[ROAD_BACK_Z])
        return b->JoinPointToward(w, true, out);
    if (RoadNode* f = w->m_links[ROAD_FWD_Z])
        return f->JoinPointToward(w, false, out);
    return false;
}

CVector RoadNode::GetPrevPoint() const
{
    CVector point = m_org;
    if (RoadNode* b = m_links[ROAD_BACK_Z])
        b->JoinPointToward(this, true, point);
    else
        TwinPoint(point);
    return point;
}

CVector RoadNode::GetNextPoint() const
{
    CVector point = m_org;
    if (RoadNode* f = m_links[ROAD_FWD_Z])
        f->JoinPointToward(this, false, point);
    else
        TwinPoint(point);
    return point;
}

CVector RoadNode::GetPointAfterNext() const
{
    const RoadNode* f = m_links[ROAD_FWD_Z];
    if (!f)
        return m_org;
    if (f->m_links[ROAD_BACK_Z] == this)
        return f->GetNextPoint();
    // A side road that ends at a junction aims across it to its far side.
    if (f->m_links[ROAD_BACK_X] == this)
        return f->GetCurvePoint(0.5f, f->m_leftOffset);
    if (f->m_links[ROAD_FWD_X] == this)
        return f->GetCurvePoint(0.5f, f->m_rightOffset);
    return m_org;
}

CVector RoadNode::GetCurvePoint(float t, float offset) const
{
    if (m_inCurve)
    {
        // Side links that name each other would ask these points back and
        // forth without end: the inner request takes the node's position.
        if (!m_cycleLogged)
        {
            m_cycleLogged = true;
            KLOG(18, CStr("RoadNode: link cycle through the side links of ") + GetName());
        }
        return m_org;
    }
    // The flag must cover all three neighbour requests, since each can lead back here through a
    // junction's side link. The arithmetic after them asks no other node.
    m_inCurve = true;
    const CVector p0 = GetPrevPoint();
    const CVector p1 = m_org;
    const CVector p2 = GetNextPoint();
    const CVector p3 = GetPointAfterNext();
    m_inCurve = false;

    auto curve = [&](float u) {
        float u2 = u * u, u3 = u2 * u;
        // At u = 0 the halved weights are 0, 1, 0, 0, which gives p1; at u = 1 they are 0, 0, 1,
        // 0, which gives p2. At 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
        float a = -u3 + 2 * u2 - u, b = 3 * u3 - 5 * u2 + 2, c = -3 * u3 + 4 * u2 + u, d = u3 - u2;
        return CVector(0.5f * (a * p0.x + b * p1.x + c * p2.x + d * p3.x),
                       0.5f * (a * p0.y + b * p1.y + c * p2.y + d * p3.y),
                       0.5f * (a * p0.z + b * p1.z + c * p2.z + d * p3.z));
    };
    CVector c = curve(t);
    // The direction comes from a second sample slightly further on; for t = 1 that is 1.01, just
    // past p2.
    CVector next = curve(t + 0.01f);
    float dx = next.x - c.x, dy = next.y - c.y, dz = next.z - c.z;
    // The small constant avoids a division by zero when both samples coincide; dx and dz are then
    // 0 and the point is not moved sideways.
    float s = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz + 1.1920929e-7f);
    float side = 1.05f * offset;
    // (dz, -dx) is the direction turned by a quarter in the x-z plane. On a level road running to
    // +z, an offset of 4 moves the point about 4.2 towards +x.
    return CVector(c.x + side * dz * s, c.y, c.z - side * dx * s);
}

int RoadNode::GetWheelTraceIndex() const
{
    Roadset* set = m_manager ? m_manager->GetRoadset(m_roadsetIndex) : nullptr;
    return set ? set->m_wheelTraceIndex : -1;
}
