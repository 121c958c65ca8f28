// RecordingRenderDevice: world, view and projection matrices and the camera
// answers derived from them.
#include "plugins/RecordingRenderDevice.h"

#include <cmath>

namespace {

// Matrix product a times b. Points are treated as row vectors here (see ProjectToScreen), so the
// result applies a first and then b.
CMatrix Multiply(const CMatrix& a, const CMatrix& b)
{
    // The product is built in a separate matrix, which lets a caller assign it over one of its own
    // inputs, as MultiplyWorldMatrix does.
    CMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

// Scales the vector to length 1: (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8). A zero vector
// is returned as it is, which avoids dividing by zero.
CVector Normalised(const CVector& v)
{
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0 ? CVector(v.x / len, v.y / len, v.z / len) : v;
}

// The view matrix's columns are the camera's axes in world space.
CVector Column(const CMatrix& view, int c) { return CVector(view.m[0][c], view.m[1][c], view.m[2][c]); }

}  // namespace

// Replaces the world matrix and keeps the old one for ResetWorldMatrix, so sets nest.
void RecordingRenderDevice::SetWorldMatrix(const CMatrix& world)
{
    Rec("SetWorldMatrix").M(world);
    // Must come before m_world is overwritten. m_worldSets and the "WorldMatrix" stack grow
    // together here and shrink together in ResetWorldMatrix.
    m_worldSets.push_back(m_world);
    Push("WorldMatrix");
    m_world = world;
    m_stats.transforms++;
}

void RecordingRenderDevice::ResetWorldMatrix(int mode)
{
    Rec("ResetWorldMatrix").I(mode);
    // Without an earlier set there is nothing to go back to: the error is logged, the world
    // becomes identity, and Pop is not called.
    if (m_worldSets.empty())
    {
        m_log.Error("ResetWorldMatrix without SetWorldMatrix");
        m_world = CMatrix::Identity();
        return;
    }
    Pop("WorldMatrix", "ResetWorldMatrix");
    m_world = m_worldSets.back();
    m_worldSets.pop_back();
}

CMatrix RecordingRenderDevice::GetWorldMatrix()
{
    Rec("GetWorldMatrix");
    return m_world;
}

// Saves the current world without changing it. The copies go to m_worldPushes, apart from
// m_worldSets, so PopWorldMatrix never takes a matrix saved by SetWorldMatrix.
void RecordingRenderDevice::PushWorldMatrix()
{
    Rec("PushWorldMatrix");
    m_worldPushes.push_back(m_world);
    Push("PushWorldMatrix");
}

void RecordingRenderDevice::PopWorldMatrix()
{
    Rec("PopWorldMatrix");
    // An unmatched pop leaves the current world alone, whereas ResetWorldMatrix falls back to
    // identity. Returning here also keeps back() off an empty list.
    if (m_worldPushes.empty())
    {
        m_log.Error("PopWorldMatrix without its push");
        return;
    }
    Pop("PushWorldMatrix", "PopWorldMatrix");
    m_world = m_worldPushes.back();
    m_worldPushes.pop_back();
}

void RecordingRenderDevice::MultiplyWorldMatrix(const CMatrix& m)
{
    Rec("MultiplyWorldMatrix").M(m);
    // With m on the left, points pass through m first and then through the old world. Nothing is
    // saved, so push beforehand if the old matrix is needed again.
    m_world = Multiply(m, m_world);
}

void RecordingRenderDevice::SetPrimitiveMatrix(const CMatrix& m) { Rec("SetPrimitiveMatrix").M(m); }

// Tracks the nesting alone; the matrix given to SetObjectMatrix is logged and does not touch
// m_world.
void RecordingRenderDevice::BeginObjectMatrix()
{
    Rec("BeginObjectMatrix");
    Push("ObjectMatrix");
}

void RecordingRenderDevice::SetObjectMatrix(const CMatrix& m) { Rec("SetObjectMatrix").M(m); }

void RecordingRenderDevice::EndObjectMatrix()
{
    Rec("EndObjectMatrix");
    Pop("ObjectMatrix", "EndObjectMatrix");
}

void RecordingRenderDevice::SetSkyTransform(const CMatrix& m) { Rec("SetSkyTransform").M(m); }

void RecordingRenderDevice::SetViewMatrix(const CMatrix& view)
{
    Rec("SetViewMatrix").M(view);
    m_view = view;
}

CMatrix RecordingRenderDevice::GetViewMatrix()
{
    Rec("GetViewMatrix");
    return m_view;
}

void RecordingRenderDevice::SetProjectionMatrix(const CMatrix& projection)
{
    Rec("SetProjectionMatrix").M(projection);
    m_projection = projection;
}

CMatrix RecordingRenderDevice::GetProjectionMatrix()
{
    Rec("GetProjectionMatrix");
    return m_projection;
}

// Saves the projection but leaves it active, so SetProjectionMatrix may follow and PopProjection
// brings the saved one back.
void RecordingRenderDevice::PushProjection()
{
    Rec("PushProjection");
    m_projectionPushes.push_back(m_projection);
    Push("Projection");
}

void RecordingRenderDevice::PopProjection()
{
    Rec("PopProjection");
    if (m_projectionPushes.empty())
    {
        m_log.Error("PopProjection without its push");
        return;
    }
    Pop("Projection", "PopProjection");
    m_projection = m_projectionPushes.back();
    m_projectionPushes.pop_back();
}

// Kept apart from the view matrix: GetCameraPosition and GetCameraAxes read m_view and do not
// notice this call.
void RecordingRenderDevice::SetCameraMatrix(const CMatrix& camera)
{
    Rec("SetCameraMatrix").M(camera);
    m_camera = camera;
}

CMatrix RecordingRenderDevice::GetCameraMatrix()
{
    Rec("GetCameraMatrix");
    return m_camera;
}

// For a rigid view matrix V = [R 0; t 1] the eye is -t R^T.
CVector RecordingRenderDevice::GetCameraPosition()
{
    Rec("GetCameraPosition");
    // Row 3 holds the translation. With no rotation and t = (0, 0, 5), the eye comes out at (0, 0,
    // -5).
    const float* t = m_view.m[3];
    return CVector(-(t[0] * m_view.m[0][0] + t[1] * m_view.m[0][1] + t[2] * m_view.m[0][2]),
                   -(t[0] * m_view.m[1][0] + t[1] * m_view.m[1][1] + t[2] * m_view.m[1][2]),
                   -(t[0] * m_view.m[2][0] + t[1] * m_view.m[2][1] + t[2] * m_view.m[2][2]));
}

CVector RecordingRenderDevice::GetViewPosition()
{
    Rec("GetViewPosition");
    // GetCameraPosition would log a call of its own, so logging is off around it and one record
    // remains. The earlier setting is put back rather than true, so a log that was already off
    // stays off.
    bool on = m_log.IsEnabled();
    m_log.SetEnabled(false);
    CVector eye = GetCameraPosition();
    m_log.SetEnabled(on);
    return eye;
}

// Null pointers are skipped, so a caller can ask for just the axes it needs.
void RecordingRenderDevice::GetCameraAxes(CVector* right, CVector* up, CVector* forward)
{
    Rec("GetCameraAxes");
    if (right)
        *right = Column(m_view, 0);
    if (up)
        *up = Column(m_view, 1);
    if (forward)
        *forward = Column(m_view, 2);
}

CVector RecordingRenderDevice::ProjectToScreen(const CVector& point)
{
    Rec("ProjectToScreen").V(point.x, point.y, point.z);
    // View first, then projection, in the row-vector order of Multiply.
    CMatrix vp = Multiply(m_view, m_projection);
    float p[4] = {point.x, point.y, point.z, 1.0f};
    float c[4];
    for (int j = 0; j < 4; ++j)
        c[j] = p[0] * vp.m[0][j] + p[1] * vp.m[1][j] + p[2] * vp.m[2][j] + p[3] * vp.m[3][j];
    // Avoids dividing by zero for a point in the camera's plane. A negative w is still divided by,
    // so points behind the camera also get screen coordinates.
    float w = c[3] != 0 ? c[3] : 1.0f;
    // Maps -1..1 onto the viewport. For 800 by 600 at the origin, a centred point gives (400,
    // 300); the vertical formula is flipped, so +1 lands at the top, y = 0.
    float sx = m_viewport.x + (c[0] / w + 1.0f) * 0.5f * m_viewport.width;
    float sy = m_viewport.y + (1.0f - c[1] / w) * 0.5f * m_viewport.height;
    // The depth answered is the distance along the view axis.
    return CVector(sx, sy, c[3]);
}

CVector RecordingRenderDevice::ScreenToWorldDirection(float x, float y)
{
    Rec("ScreenToWorldDirection").F(x).F(y);
    // Each of these values is a divisor below. With an empty viewport or a zero projection scale,
    // the answer is the camera's forward axis.
    if (m_viewport.width <= 0 || m_viewport.height <= 0 || m_projection.m[0][0] == 0 || m_projection.m[1][1] == 0)
        return Column(m_view, 2);
    // Reverses the mapping of ProjectToScreen: in an 800 by 600 viewport at the origin, x = 800
    // gives 1 and y = 0 gives 1.
    float nx = (x - m_viewport.x) / m_viewport.width * 2.0f - 1.0f;
    float ny = 1.0f - (y - m_viewport.y) / m_viewport.height * 2.0f;
    // A direction in view space, one unit forward, with the projection's two scales divided out.
    CVector d(nx / m_projection.m[0][0], ny / m_projection.m[1][1], 1.0f);
    CVector r = Column(m_view, 0), u = Column(m_view, 1), f = Column(m_view, 2);
    // Weights the camera axes by the view-space parts to turn the ray into world space, then
    // brings it to length 1.
    return Normalised(CVector(d.x * r.x + d.y * u.x + d.z * f.x, d.x * r.y + d.y * u.y + d.z * f.y,
                              d.x * r.z + d.y * u.z + d.z * f.z));
}

CVector RecordingRenderDevice::GetPickDirection()
{
    Rec("GetPickDirection");
    return Column(m_view, 2);
}

// The answer does not depend on the pointer: null is allowed, and *point is left alone when no
// cursor point is set.
bool RecordingRenderDevice::GetCursorPoint(CVector* point)
{
    Rec("GetCursorPoint").Result(m_hasCursorPoint);
    if (m_hasCursorPoint && point)
        *point = m_cursorPoint;
    return m_hasCursorPoint;
}

bool RecordingRenderDevice::SupportsClipPlanes()
{
    Rec("SupportsClipPlanes").Result(1);
    return true;
}

void RecordingRenderDevice::SetClipPlane(int index, const float plane[4])
{
    // A null plane is recorded as four zeros instead of being read.
    Rec("SetClipPlane").I(index).F(plane ? plane[0] : 0).F(plane ? plane[1] : 0).F(plane ? plane[2] : 0)
        .F(plane ? plane[3] : 0);
}

void RecordingRenderDevice::EnableClipPlane(int index, bool enable) { Rec("EnableClipPlane").I(index).I(enable); }
