#pragma once
// WheelTraceManager: the skid marks wheels leave on the ground.
//
// Owns 512 trace records, one "WheelTrace" vertex resource of the render
// device (128 vertices per trace: point k is vertices 2k, left edge, and
// 2k + 1, right edge), a shared 130-entry index buffer, the texture table
// and the trace shader. The world owns one manager; the wheel contact
// handlers report points, the landscape's pass draws it.
//
// A wheel is only a key (its address, never dereferenced). Each frame a wheel
// touches the ground it reports a point: the first contact claims a trace
// (AllocateTrace), later ones extend it (AddTracePoint). A trace ends when its
// wheel misses a frame, changes texture or fills 63 points (then a new trace
// continues from the last point); an ended trace stays visible until its
// record is reused, oldest release time first.
//
// Without a render device nothing is created and nothing is written; a
// shader that cannot load goes to the kernel's assertion hook and drawing
// goes on without it. Nothing is allocated per frame.
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class ConvexVolume;
class RenderDevice;
class ShaderEffect;
class StatGroup;
struct TexturedVertex;

struct WheelTrace
{
    int pointCount = 0;
    CVector current[2];   // left and right edge of the last point pair
    CVector previous[2];  // the pair before it
    bool active = false;
    int releaseTime = 0;  // scaled timer ms when the trace was ended
    int lastFrame = 0;    // timer frame counter at the last report
    int textureIndex = 0;
    float v = 0.0f;       // texture distance along the trace
    CVector sphereCentre;
    float sphereRadius = 0.0f;
};

class WheelTraceManager
{
public:
    KERNEL_ALLOCATED

    static const int kTraceCount = 512;
    static const int kVerticesPerTrace = 128;
    static const int kMaxPoints = 63;  // a trace this full hands over to a new one
    static const uint32_t kTransparent = 0x007F7F7F;

    WheelTraceManager();
    ~WheelTraceManager();
    WheelTraceManager(const WheelTraceManager&) = delete;
    WheelTraceManager& operator=(const WheelTraceManager&) = delete;

    // n entries of -1 (not loaded); every trace loses its points.
    void SetTextureCount(int n);
    // Loads into an entry that lies in the table and is not loaded yet.
    void LoadTexture(int index, const char* fileName);

    bool HasTrace(const void* wheel) const;
    // A trace for the wheel: the inactive one released longest ago (lower
    // index on a tie), or trace 511 when all are active.
    int AllocateTrace(const void* wheel, int textureIndex);
    // One frame's contact of the wheel: P on the ground, q the wheel's
    // orientation, width its tread.
    void AddTracePoint(const CVector& position, const Quaternion& q, float width, const void* wheel, int textureIndex,
                       bool fadeIn);
    // False when the wheel has no trace; fadeOut makes the last point
    // transparent.
    bool EndTrace(const void* wheel, bool fadeOut);

    // Draws the traces whose spheres meet the landscape's camera volume;
    // nothing while no landscape is loaded.
    void Render();
    void Render(const ConvexVolume& view);

    // Every trace cleared, the textures released, no wheel known.
    void Reset();

    // ---- read access for the tests and the tools
    const WheelTrace& GetTrace(int index) const { return m_traces[index]; }
    // The wheel's trace index, -1 when it has none.
    int FindTrace(const void* wheel) const;
    int GetVertexResource() const { return m_vertexResource; }
    int GetIndexBuffer() const { return m_indexBuffer; }
    const std::vector<int, KernelAllocator<int>>& GetTextureTable() const { return m_textures; }
    size_t GetWheelCount() const { return m_wheels.size(); }

private:
    typedef std::map<const void*, int, std::less<const void*>, KernelAllocator<std::pair<const void* const, int>>>
        WheelMap;

    void ClearTrace(WheelTrace& trace);
    // Point k of trace i's two vertices, locked; null without a resource or
    // a lock (then nothing is to be unlocked).
    TexturedVertex* LockPoint(int trace, int point);
    // Writes point k of trace i: its two vertices with colour and v.
    void WritePoint(int trace, int point, const CVector pair[2], uint32_t colour, float v);
    void SetPointColour(int trace, int point, uint32_t colour);
    static void GrowSphere(WheelTrace& trace, const CVector& p);
    uint32_t OpaqueColour() const;
    float MinDistance() const;

    RenderDevice* m_device = nullptr;
    WheelTrace m_traces[kTraceCount];
    // Which wheel holds each trace, so a takeover of trace 511 can drop the
    // old owner's entry.
    const void* m_owners[kTraceCount] = {};
    WheelMap m_wheels;
    std::vector<int, KernelAllocator<int>> m_textures;
    int m_vertexResource = -1;
    int m_indexBuffer = -1;
    ShaderEffect* m_shader = nullptr;
    StatGroup* m_timing = nullptr;
};
