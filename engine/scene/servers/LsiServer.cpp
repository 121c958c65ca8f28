// LsiServer: the four marker icons and their lines on the ground.
#include "scene/servers/LsiServer.h"

#include "scene/SceneTerrain.h"
#include "plugins/RenderDevice.h"
#include "scene/NodeRecords.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

const float kPi = 3.14159265f;
// Sixteen arcs need seventeen points: the last, at 16 * pi / 8, falls on the first and closes the
// ring.
const int kCirclePoints = 17;

// Lifts the icon's plane points onto the ground under the icon's centre.
class IconPen
{
public:
    IconPen(ServerHost* host, const CVector& centre, uint32_t colour, float turn)
        : m_host(host), m_centre(centre), m_colour(colour), m_cos(std::cos(turn)), m_sin(std::sin(turn))
    {
        // Without a world the landscape stays null, and Lift then falls back to the centre's own
        // height.
        SceneWorld* world = host->GetWorld();
        m_landscape = world ? world->GetLandscape() : nullptr;
    }

    // (a, b) at the ground's height, in the icon's frame.
    CVector Lift(float a, float b) const
    {
        // The turned offsets serve only to find the ground below the point. The returned point
        // keeps a and b unturned, because the world matrix set in RenderItem applies the rotation.
        float wa = a * m_cos - b * m_sin, wb = b * m_cos + a * m_sin;
        float h = m_landscape ? m_landscape->GetHeightClamped(m_centre.x + wa, m_centre.y + wb, -1, 1) : m_centre.z;
        // The height is relative to the centre, which the world matrix adds back, plus 0.5 to keep
        // the line above the ground. Ground at 12 under a centre at 10 gives 2.5.
        return CVector(a, b, h - m_centre.z + 0.5f);
    }
    void Line(const CVector& from, const CVector& to) const { m_host->DrawLine(from, to, m_colour); }
    // Both ends lifted, the start first.
    void LiftedLine(float a0, float b0, float a1, float b1) const
    {
        CVector from = Lift(a0, b0);
        CVector to = Lift(a1, b1);
        Line(from, to);
    }

private:
    ServerHost* m_host;
    SceneTerrain* m_landscape = nullptr;
    CVector m_centre;
    uint32_t m_colour;
    float m_cos, m_sin;
};

void DrawCircle(const IconPen& pen, float r)
{
    CVector points[kCirclePoints];
    for (int i = 0; i < kCirclePoints; ++i)
    {
        float angle = static_cast<float>(i) * kPi / 8;
        points[i] = pen.Lift(r * std::cos(angle), r * std::sin(angle));
    }
    for (int i = 1; i < kCirclePoints; ++i)
        pen.Line(points[i - 1], points[i]);
}

void DrawSight(const IconPen& pen, float r)
{
    DrawCircle(pen, r);
    // The two strokes of the cross stick out of the circle by a tenth of its radius at either end.
    pen.LiftedLine(-1.1f * r, 0, 1.1f * r, 0);
    pen.LiftedLine(0, -1.1f * r, 0, 1.1f * r);
}

// A circle whose every fourth arc is replaced by two straight strokes out
// to the side, a flower of four petals.
void DrawFlower(const IconPen& pen, float r)
{
    float a[kCirclePoints], b[kCirclePoints];
    CVector points[kCirclePoints];
    for (int i = 0; i < kCirclePoints; ++i)
    {
        // The extra pi / 16 centres every fourth arc on an axis: arc 4 runs from 7 pi / 16 to 9 pi
        // / 16, around pi / 2.
        float angle = static_cast<float>(i) * kPi / 8 + kPi / 16;
        a[i] = r * std::cos(angle);
        b[i] = r * std::sin(angle);
        points[i] = pen.Lift(a[i], b[i]);
    }
    for (int i = 1; i < kCirclePoints; ++i)
    {
        if (i % 4 != 0)
        {
            pen.Line(points[i], points[i - 1]);
            continue;
        }
        // Half the chord of the arc being replaced, about 0.195 r on level ground. It is measured
        // between lifted points, so a slope makes it longer.
        float k = std::sqrt((points[i] - points[i - 1]).LengthSq()) / 2;
        float pa = 0, pb = 0, qa = 0, qb = 0;
        // Each case keeps one coordinate of the arc's ends and pulls the other in to k, on the
        // side the arc lies. With r = 10 on level ground, arc 4 gets two parallel strokes from b =
        // 9.81 in to 1.95, where they meet the strokes of the neighbouring arcs. The default is
        // arc 16.
        switch (i / 4)
        {
        case 1: pa = a[i], pb = k, qa = a[i - 1], qb = k; break;
        case 2: pa = -k, pb = b[i], qa = -k, qb = b[i - 1]; break;
        case 3: pa = a[i], pb = -k, qa = a[i - 1], qb = -k; break;
        default: pa = k, pb = b[i], qa = k, qb = b[i - 1]; break;
        }
        pen.Line(points[i], pen.Lift(pa, pb));
        pen.Line(points[i - 1], pen.Lift(qa, qb));
    }
}

void DrawArrow(const IconPen& pen, float r)
{
    // The tip lies at (0, -r), the head's corners at -r and r on the a axis, and the shaft runs
    // back to b = r. The modulo below joins the last corner to the first.
    const float outline[7][2] = {{-r, 0}, {0, -r}, {r, 0}, {0.5f * r, 0}, {0.5f * r, r}, {-0.5f * r, r}, {-0.5f * r, 0}};
    for (int i = 0; i < 7; ++i)
    {
        const float* from = outline[i];
        const float* to = outline[(i + 1) % 7];
        pen.LiftedLine(from[0], from[1], to[0], to[1]);
    }
}

}  // namespace

LsiServer::~LsiServer()
{
    m_initialised = false;
}

bool LsiServer::Init()
{
    m_initialised = true;
    // The order must follow LsiIcon, since an item's place in the list is the id RenderItem
    // switches on.
    for (const char* name : {"LSI_CIRCLE", "LSI_SIGHT", "LSI_FLOWER", "LSI_ARROW"})
        m_items.push_back(ResourceItem(nullptr, CStr(), CStr(), CStr(name)));
    return true;
}

bool LsiServer::Release()
{
    m_initialised = false;
    return true;
}

// The caller sends -2 first to set the line state, then the icons, then -3 to restore it. Without
// a host or a device all of these do nothing.
void LsiServer::RenderItem(int id, void* params)
{
    ServerHost* host = GetServerHost();
    RenderDevice* device = host ? host->GetRenderDevice() : nullptr;
    if (!device)
        return;
    if (id == -2)
    {
        device->SetSamplerState(0, 1, 2);
        device->SetSamplerState(0, 2, 0);
        device->SetSamplerState(1, 1, 0);
        device->SetSamplerState(1, 2, 0);
        device->SetTexture(0, -1, -1.0);
        device->SetDeviceStateA(0);
        return;
    }
    if (id == -3)
    {
        device->RestoreDeviceStateA();
        return;
    }
    LinesRenderRecord* record = static_cast<LinesRenderRecord*>(params);
    // The upper bound also turns away the further items a repeated Init appends.
    if (!IsValidId(id) || id > LSI_ARROW || !record)
        return;
    // A reference into the caller's record, so the reset below changes the record itself. The
    // centre is copied out first because that reset wipes it.
    CMatrix& m = record->matrix;
    CVector centre(m.m[3][0], m.m[3][1], m.m[3][2]);
    float turn = 0;
    if (id == LSI_ARROW)
    {
        float first = 0, second = 0;
        // Only the third angle is used. The arrow alone keeps its rotation, so only it needs the
        // turn for its ground heights.
        m.GetEulerAngles(first, second, turn);
    }
    else
    {
        m = CMatrix::Identity();
        m.m[3][0] = centre.x, m.m[3][1] = centre.y, m.m[3][2] = centre.z;
    }
    // Must be in place before drawing, as the pen hands out points in the icon's frame; the reset
    // at the end takes it off again.
    device->SetWorldMatrix(m);
    IconPen pen(host, centre, static_cast<uint32_t>(record->colour), turn);
    float r = static_cast<float>(record->size);
    switch (id)
    {
    case LSI_CIRCLE: DrawCircle(pen, r); break;
    case LSI_SIGHT: DrawSight(pen, r); break;
    case LSI_FLOWER: DrawFlower(pen, r); break;
    // Only the arrow gets here, because other ids were refused above.
    default: DrawArrow(pen, r); break;
    }
    device->ResetWorldMatrix(1);
}

ResourceServer* CreateLsiServer()
{
    return new LsiServer();
}
