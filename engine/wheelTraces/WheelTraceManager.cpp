/*
 * Turns wheel contacts into triangle strips on the ground and draws them. A wheel must first claim
 * a record through AllocateTrace; AddTracePoint then writes edge pairs into that record's slice of
 * the shared vertex buffer, and EndTrace detaches the wheel while its points stay drawable.
 * m_wheels maps a wheel to its record and m_owners maps back, so claiming, ending and resetting
 * must change both together. Render culls each record by the sphere that AddTracePoint maintains.
 * Textures need SetTextureCount before LoadTexture, and again after Reset, which empties the
 * table.
 */
#include "wheelTraces/WheelTraceManager.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "landscape/Landscape.h"
#include "plugins/RenderDevice.h"
#include "scene/ConvexVolume.h"
#include "scene/SceneWorld.h"
#include "scene/servers/ServerHost.h"
#include "scene/servers/StatGroup.h"

#include <cmath>

namespace {

const int kIndexCount = 130;

uint32_t FrameCounter()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->m_frameCount : 0;
}

uint32_t ScaledTime()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    return timer ? timer->GetTime() : 0;
}

CVector Middle(const CVector pair[2]) { return (pair[0] + pair[1]) * 0.5f; }

}  // namespace

WheelTraceManager::WheelTraceManager()
{
    ServerHost* host = GetServerHost();
    m_device = host ? host->GetRenderDevice() : nullptr;
    if (m_device)
    {
        m_vertexResource = m_device->CreateResource(RENDER_FORMAT_TEXTURED, kTraceCount * kVerticesPerTrace,
                                                    CStr("WheelTrace"), 0);
        m_indexBuffer = m_device->CreateIndexBuffer(kIndexCount, 0);
        if (uint16_t* indices = m_device->LockIndexBuffer(m_indexBuffer, 0, nullptr, 0))
        {
            // The indices just count up, as a trace's vertices already lie in strip order; Render
            // shifts them to the right slice. A full trace needs 2 * 63 = 126 of them.
            for (int i = 0; i < kIndexCount; ++i)
                indices[i] = static_cast<uint16_t>(i);
            m_device->UnlockIndexBuffer(m_indexBuffer);
        }
        m_shader = m_device->LoadShader("data/shaders/wheeltrace.fx", 1);
    }
    if (!m_shader)
    {
        if (g_Kernel)
            g_Kernel->OnAssert(StrFormat("%s:%d", __FILE__, __LINE__), CStr("m_shader"));
    }
    else
        m_shader->PrepareEffect(1);
    m_timing = FindOrAddServerGroup("wheeltraces");
}

WheelTraceManager::~WheelTraceManager()
{
    Reset();
    if (m_device)
    {
        m_device->ReleaseVertexBuffer(&m_vertexResource);
        m_device->ReleaseIndexBuffer(&m_indexBuffer);
    }
    if (m_shader)
        m_shader->Release();
}

void WheelTraceManager::ClearTrace(WheelTrace& trace) { trace = WheelTrace(); }

void WheelTraceManager::SetTextureCount(int n)
{
    // The table's old textures would be lost references otherwise.
    if (m_device)
        for (int& texture : m_textures)
            m_device->ReleaseTexture(&texture);
    m_textures.assign(static_cast<size_t>(n > 0 ? n : 0), -1);
    // Only the points go: active and the owner stay, so a wheel keeps its record and writes again
    // from point 0.
    for (WheelTrace& trace : m_traces)
        trace.pointCount = 0;
}

void WheelTraceManager::LoadTexture(int index, const char* fileName)
{
    // An entry that already holds a texture is left alone, so its reference is not overwritten. A
    // failed load leaves a negative value, and the entry can be tried again.
    if (!m_device || index < 0 || static_cast<size_t>(index) >= m_textures.size() || m_textures[index] >= 0)
        return;
    int texture = m_device->LoadTexture(fileName, 2);
    m_textures[index] = texture;
    if (texture < 0)
        return;  // the device has logged why
    m_device->SetTextureState(texture, 3, 1.0f);
    m_device->SetTextureState(texture, 4, 1.0f);
}

bool WheelTraceManager::HasTrace(const void* wheel) const { return m_wheels.find(wheel) != m_wheels.end(); }

int WheelTraceManager::FindTrace(const void* wheel) const
{
    WheelMap::const_iterator it = m_wheels.find(wheel);
    return it == m_wheels.end() ? -1 : it->second;
}

int WheelTraceManager::AllocateTrace(const void* wheel, int textureIndex)
{
    // Record 511 is the fallback when none is inactive. found lets the first inactive record
    // replace it whatever its release time, and the strict comparison keeps the lower index on a
    // tie: release times 300, 120 and 120 at indices 4, 9 and 12 choose 9.
    int chosen = kTraceCount - 1;
    bool found = false;
    for (int i = 0; i < kTraceCount; ++i)
    {
        if (m_traces[i].active)
            continue;
        if (!found || m_traces[i].releaseTime < m_traces[chosen].releaseTime)
            chosen = i;
        found = true;
    }
    // A wheel asking again gives up the trace it holds; a trace taken from
    // another wheel is no longer that wheel's.
    EndTrace(wheel, false);
    // EndTrace clears the owner of an inactive record, so this erases an entry only when record
    // 511 is taken from a wheel that still holds it.
    if (const void* owner = m_owners[chosen])
        m_wheels.erase(owner);
    m_wheels[wheel] = chosen;
    m_owners[chosen] = wheel;

    WheelTrace& trace = m_traces[chosen];
    trace.active = true;
    // A count of 0 hides the old marks. current and previous keep their old pairs, but the first
    // two reports replace both before the distance test reads them.
    trace.pointCount = 0;
    trace.v = 0.0f;
    trace.lastFrame = static_cast<int>(FrameCounter());
    trace.textureIndex = textureIndex;
    trace.sphereCentre = CVector(0, 0, 0);
    trace.sphereRadius = 0.0f;
    return chosen;
}

bool WheelTraceManager::EndTrace(const void* wheel, bool fadeOut)
{
    WheelMap::iterator it = m_wheels.find(wheel);
    if (it == m_wheels.end())
        return false;
    int index = it->second;
    m_wheels.erase(it);
    m_owners[index] = nullptr;
    WheelTrace& trace = m_traces[index];
    // pointCount and the vertices stay, so Render keeps drawing the marks; releaseTime sets the
    // record's place in AllocateTrace's reuse order.
    trace.active = false;
    trace.releaseTime = static_cast<int>(ScaledTime());
    if (fadeOut && trace.pointCount > 0)
        SetPointColour(index, trace.pointCount - 1, kTransparent);
    return true;
}

uint32_t WheelTraceManager::OpaqueColour() const
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // The setting becomes the top byte: 200 gives 0xC87F7F7F. kTransparent is the same grey with
    // alpha 0, so a fade between the two changes alpha alone.
    uint32_t alpha = client ? static_cast<uint32_t>(client->skidOpaque.GetInt()) : 127u;
    return (alpha << 24) | 0x7F7F7Fu;
}

float WheelTraceManager::MinDistance() const
{
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    return client ? client->skidMinDist.GetFloat() : 2.0f;
}

// Does nothing for a wheel without a trace, so the caller must allocate first. The loop settles
// which record takes the pair: it runs a second time only after a full trace was continued, and
// then breaks, because the new record has the current frame, the same texture and one point.
void WheelTraceManager::AddTracePoint(const CVector& position, const Quaternion& q, float width, const void* wheel,
                                      int textureIndex, bool fadeIn)
{
    int index = FindTrace(wheel);
    if (index < 0)
        return;
    // The edges lie a third of the width to either side of the contact: with a level axis, width
    // 0.6 puts them 0.2 out and makes a mark 0.4 wide.
    const float h = width * 0.33333334f;
    // The wheel's axis in the ground plane: x and z of the first row of q's
    // rotation matrix.
    const float ax = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    const float az = 2.0f * (q.x * q.z - q.y * q.w);
    const CVector pair[2] = {CVector(position.x + ax * h, position.y, position.z + az * h),
                             CVector(position.x - ax * h, position.y, position.z - az * h)};
    const uint32_t colour = OpaqueColour();

    for (;;)
    {
        WheelTrace* trace = &m_traces[index];
        uint32_t frame = FrameCounter();
        // After a report at frame 100, frames 100 and 101 continue the trace and 102 ends it. The
        // unsigned difference stays right when the counter wraps. The report that ends a trace
        // adds no point.
        if (frame - static_cast<uint32_t>(trace->lastFrame) > 1u || textureIndex != trace->textureIndex)
        {
            EndTrace(wheel, true);
            return;
        }
        trace->lastFrame = static_cast<int>(frame);
        if (trace->pointCount < kMaxPoints)
            break;
        // Full: a new trace continues from this one's last pair. The old
        // pairs are copied first, as the new trace may be this same record.
        const CVector current[2] = {trace->current[0], trace->current[1]};
        const CVector previous[2] = {trace->previous[0], trace->previous[1]};
        const int texture = trace->textureIndex;
        // Ending first frees this record, so when all others are active AllocateTrace picks it
        // again instead of taking record 511 from its wheel.
        EndTrace(wheel, false);
        index = AllocateTrace(wheel, texture);
        trace = &m_traces[index];
        WritePoint(index, 0, current, colour, 0.0f);
        trace->pointCount = 1;
        trace->current[0] = current[0];
        trace->current[1] = current[1];
        trace->previous[0] = previous[0];
        trace->previous[1] = previous[1];
        trace->sphereCentre = current[0];
        trace->sphereRadius = 0.0f;
        fadeIn = false;
    }

    WheelTrace& trace = m_traces[index];
    if (trace.pointCount < 2)
    {
        WritePoint(index, trace.pointCount, pair, fadeIn ? kTransparent : colour, 0.0f);
        ++trace.pointCount;
        trace.previous[0] = trace.current[0];
        trace.previous[1] = trace.current[1];
        trace.current[0] = pair[0];
        trace.current[1] = pair[1];
        trace.sphereCentre = position;
        trace.sphereRadius = 0.0f;
        return;
    }
    const CVector m = Middle(pair);
    // A wheel without width has no scale for v: v stays, rather than
    // every later point getting inf or NaN.
    if (h > 0.0f)
        trace.v += (Middle(trace.current) - m).Length() / h;
    const float minDist = MinDistance();
    // The last point slides along with the wheel until a report lies more than minDist from the
    // point before it; then it stays where it is and a new point starts. With minDist 2 and
    // reports at x = 0, 0.5, 1 and so on, point 1 slides to 2, the report at 2.5 appends point 2,
    // and the fixed points come to lie at 0, 2, 4.
    if ((Middle(trace.previous) - m).LengthSq() > minDist * minDist)
    {
        WritePoint(index, trace.pointCount, pair, colour, trace.v);
        ++trace.pointCount;
        trace.previous[0] = trace.current[0];
        trace.previous[1] = trace.current[1];
    }
    else
        WritePoint(index, trace.pointCount - 1, pair, colour, trace.v);
    trace.current[0] = pair[0];
    trace.current[1] = pair[1];
    GrowSphere(trace, position);
}

// Grows the sphere just enough to hold the old sphere and p: far is the old surface point opposite
// p, and the line from p to far is the new diameter. Centre 0, radius 1 and p at 3 give far -1,
// centre 1, radius 2.
void WheelTraceManager::GrowSphere(WheelTrace& trace, const CVector& p)
{
    const CVector d = trace.sphereCentre - p;
    const float d2 = d.LengthSq();
    if (trace.sphereRadius * trace.sphereRadius > d2)
        return;
    // The small term keeps the division finite when p is the centre of a sphere of radius 0, which
    // the test above lets through.
    const float g = 1.0f / std::sqrt(d2 + 1.1920929e-7f);
    const CVector far = trace.sphereCentre + d * (g * trace.sphereRadius);
    trace.sphereCentre = (p + far) * 0.5f;
    trace.sphereRadius = (p - far).Length() * 0.5f;
}

// The device locks a vertex resource from its start: the lock reaches up to
// the point and only its two vertices are written.
TexturedVertex* WheelTraceManager::LockPoint(int trace, int point)
{
    if (!m_device || m_vertexResource < 0)
        return nullptr;
    // Record 2, point 5 starts at vertex 2 * 128 + 10 = 266, so the lock spans 268 vertices.
    const int first = trace * kVerticesPerTrace + 2 * point;
    TexturedVertex* vertices =
        static_cast<TexturedVertex*>(m_device->LockVertexBuffer(m_vertexResource, first + 2, nullptr, 0));
    return vertices ? vertices + first : nullptr;
}

void WheelTraceManager::WritePoint(int trace, int point, const CVector pair[2], uint32_t colour, float v)
{
    TexturedVertex* vertices = LockPoint(trace, point);
    if (!vertices)
        return;
    for (int side = 0; side < 2; ++side)
    {
        TexturedVertex& out = vertices[side];
        out.x = pair[side].x;
        out.y = pair[side].y;
        out.z = pair[side].z;
        out.colour = colour;
        out.u = static_cast<float>(side);
        out.v = v;
    }
    m_device->UnlockBuffer(m_vertexResource);
}

void WheelTraceManager::SetPointColour(int trace, int point, uint32_t colour)
{
    TexturedVertex* vertices = LockPoint(trace, point);
    if (!vertices)
        return;
    vertices[0].colour = colour;
    vertices[1].colour = colour;
    m_device->UnlockBuffer(m_vertexResource);
}

void WheelTraceManager::Render()
{
    SceneWorld* world = ServerWorld();
    Landscape* landscape = LandscapeOf(world);
    if (landscape)
        Render(landscape->m_viewFrustum);
}

void WheelTraceManager::Render(const ConvexVolume& view)
{
    if (!m_device)
        return;
    StatTimer timing(m_timing);
    RenderDevice& d = *m_device;
    d.SetDeviceStateC(0);
    d.SetDeviceStateB(2);
    d.ResetTextureStage(0);
    d.SetTexCoordIndex(1, 0, 0);
    d.SetSamplerState(0, 1, 5);
    d.SetSamplerState(0, 2, 4);
    d.SetDeviceStateA(2);
    d.SetAlphaTestRef(1);
    d.SetDeviceModeL(1);
    d.SetDeviceStateE(1);
    d.SetVertexBuffer(m_vertexResource);
    for (int i = 0; i < kTraceCount; ++i)
    {
        const WheelTrace& trace = m_traces[i];
        // A single point makes no triangle. active is not tested, so ended traces are drawn too.
        if (trace.pointCount <= 1 || !view.IntersectsSphere(trace.sphereCentre, trace.sphereRadius))
            continue;
        if (m_textures.empty())
            d.SetDeviceModeI(0);
        else
        {
            // An index outside the table falls back to the last entry: with 4 textures, both -1
            // and 7 give slot 3.
            const int slot = trace.textureIndex >= 0 && static_cast<size_t>(trace.textureIndex) < m_textures.size()
                                 ? trace.textureIndex
                                 : static_cast<int>(m_textures.size()) - 1;
            d.SetTexture(0, m_textures[slot], -1.0);
        }
        // The offset moves the shared indices to this record's 128 vertices. A strip of n points
        // has 2n vertices and 2n - 2 triangles, so 3 points draw 4.
        d.SetIndexBuffer(m_indexBuffer, kVerticesPerTrace * i);
        d.DrawIndexed(RENDER_TRIANGLE_STRIP, 0, 2 * trace.pointCount, 0, 2 * trace.pointCount - 2);
    }
    d.RestoreDeviceStateE();
    d.RestoreDeviceStateA();
    d.RestoreDeviceStateC();
    d.RestoreDeviceStateB();
}

void WheelTraceManager::Reset()
{
    for (WheelTrace& trace : m_traces)
        ClearTrace(trace);
    if (m_device)
    {
        for (int& texture : m_textures)
            m_device->ReleaseTexture(&texture);
    }
    m_textures.clear();
    // A wheel known before the reset must claim a fresh trace, not reach one
    // that another wheel may get next.
    m_wheels.clear();
    for (const void*& owner : m_owners)
        owner = nullptr;
}
