/*
 * Keeps a vehicle's ground path and a camera's flight path, and moves them between memory, XML and
 * the debug view. Saving and loading use the same "Pos" text format, so what one writes the other
 * can parse. Loading adds to the points already held and never clears them. The templates at the
 * top let both point types share one child walk and one drawing loop.
 */
#include "Server/CinematicPath.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/ref_ptr.h"
#include "core/XmlAttributes.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

// Exactly count numbers of the attribute's text.
bool ReadNumbers(XmlNode* node, const char* name, float* out, int count)
{
    // The scan moves text past each number, so the next round reads the following one. Text after
    // the last wanted number is ignored: "1 2 3" read with count 2 gives 1 and 2. On failure the
    // numbers scanned before it are already in out, so callers must not use them.
    const char* text = node ? node->GetAttribute(name) : nullptr;
    if (!text)
        return false;
    for (int i = 0; i < count; ++i)
        if (ScanFloat(text, out[i], &text) != 1)
            return false;
    return true;
}

void AppendPoint(XmlDocument* doc, XmlNode* owner, const char* element, const CStr& pos)
{
    ref_ptr<XmlNode> point(doc->CreateNode(XML_NODE_ELEMENT, element));
    if (!point)
        return;
    point->SetAttribute("Pos", pos.c_str());
    owner->AppendChild(point.get());
}

// The children of a name, in order.
template <class Visit>
void ForEachChild(XmlDocument* doc, XmlNode* node, const char* name, Visit visit)
{
    // One node object serves as the cursor for the whole walk and is passed again to each
    // FirstChild and NextSibling call. A visitor must therefore not keep the pointer after it
    // returns. Its return also cannot end the walk, so an unreadable point costs only itself.
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = child && node->FirstChild(child.get(), name); more; more = child->NextSibling(child.get(), name))
        visit(child.get());
}

// Crosses of half-size 2 joined by lines; the first point is joined to
// itself.
template <class Point>
void DrawPath(ServerHost* host, const std::vector<Point, KernelAllocator<Point>>& points, uint32_t crossColour,
              CVector (*place)(const Point&))
{
    CVector previous;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const CVector p = place(points[i]);
        host->DrawCross(p, 2.0f, crossColour);
        // On the first pass previous holds no point yet, so the line starts and ends at p.
        host->DrawLine(p, i == 0 ? p : previous, 0xFF00FFFFu);
        previous = p;
        crossColour += 1285;
    }
}

CVector OnGroundPlusTen(const CinematicPath::GroundPoint& point)
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // Without a client the ground counts as height 0, which draws the point at height 10.
    const float ground = client ? client->GetGroundHeight(point.x, point.z) : 0.0f;
    return CVector(point.x, ground + 10.0f, point.z);
}

CVector AsItIs(const CVector& point)
{
    return point;
}

}  // namespace

void CinematicPath::SaveToXml(XmlDocument* doc, XmlNode* owner) const
{
    if (!doc || !owner)
        return;
    // Three decimals are kept, so a coordinate of 1.23456 is saved as 1.235 and comes back
    // rounded.
    for (const GroundPoint& p : m_vehiclePoints)
        AppendPoint(doc, owner, "Point", StrFormat("%.3f %.3f", p.x, p.z));
    for (const CVector& p : m_cameraPoints)
        AppendPoint(doc, owner, "CameraPoint", StrFormat("%.3f %.3f %.3f", p.x, p.y, p.z));
}

void CinematicPath::LoadFromXml(const CStr& ownerName, XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node)
        return;
    ForEachChild(doc, node, "Point", [&](XmlNode* child) {
        float v[2];
        if (!ReadNumbers(child, "Pos", v, 2))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error reading vehicle path for ") + ownerName);
            return;
        }
        // The distance is measured from the last point kept, not the last one read. With z equal
        // and x at 0, 0.06 and 0.12, the second point is dropped and the third stays, being 0.12
        // from the first. Points held before the load count too, so the first child can also be
        // dropped.
        if (!m_vehiclePoints.empty())
        {
            const GroundPoint& last = m_vehiclePoints.back();
            const float dx = v[0] - last.x, dz = v[1] - last.z;
            if (std::sqrt(dx * dx + dz * dz) <= 0.1f)
                return;
        }
        GroundPoint point;
        point.x = v[0];
        point.z = v[1];
        m_vehiclePoints.push_back(point);
    });
    // Camera points get no distance test, so repeated positions are kept.
    ForEachChild(doc, node, "CameraPoint", [&](XmlNode* child) {
        float v[3];
        if (!ReadNumbers(child, "Pos", v, 3))
        {
            KLOG(LOG_LEVEL_ERROR, CStr("Error reading camera path for ") + ownerName);
            return;
        }
        m_cameraPoints.push_back(CVector(v[0], v[1], v[2]));
    });
}

void CinematicPath::Translate(const CVector& offset)
{
    for (CVector& p : m_cameraPoints)
        p += offset;
}

void CinematicPath::DrawDebug() const
{
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    DrawPath(host, m_vehiclePoints, 0xFFFF0000u, &OnGroundPlusTen);
    DrawPath(host, m_cameraPoints, 0xFFFFFF00u, &AsItIs);
}
