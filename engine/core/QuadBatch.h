#pragma once
// QuadBatch: the application's one batch of screen and world quads.
//
// The user interface's text (vertex format 4, 28-byte ScreenVertex) and the
// particle systems (format 6, 24-byte TexturedVertex) queue quads here, four
// vertices at a time, and the batch draws them with one indexed draw per
// flush over a quad index buffer that it makes once and keeps until
// ReleaseIndexBuffer. The batch holds the render device it is given but does
// not own it; the device must outlive the batch's drawing. The vertex queues
// are fixed arrays inside the object, so queuing allocates nothing.
//
// Usage: BeginPrimitiveBatch(format), then AllocBatchQuad28 (format 4) or
// AllocBatchQuad24 (format 6) per quad, then FlushPrimitiveBatch. A full
// batch flushes itself and goes on in the same format. Queuing or flushing
// without a device, or flushing before any batch was begun, is caller
// misuse: an assertion, and nothing is drawn.

#include "core/KernelAlloc.h"
#include "plugins/RenderDevice.h"

class QuadBatch
{
public:
    KERNEL_ALLOCATED

    static const int kMaxVertices = 4000;  // per array; at most 3996 queued
    static const int kMaxQuads = 1000;     // quads the index buffer covers

    explicit QuadBatch(RenderDevice* device = nullptr);
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    void SetDevice(RenderDevice* device) { m_device = device; }
    RenderDevice* GetDevice() const { return m_device; }

    // Empties the batch, makes the quad index buffer when there is none,
    // and for format 4 or 6 takes the device's dynamic buffer of that
    // format and makes its array active. Another format only empties the
    // batch and makes the index buffer.
    void BeginPrimitiveBatch(int format);
    // Four vertices to fill, in the 28-byte (format 4) or 24-byte (format 6)
    // array; flushes first when the quad would fill the batch. Neither looks
    // at the active format: begin the batch with the matching one.
    ScreenVertex* AllocBatchQuad28();
    TexturedVertex* AllocBatchQuad24();
    // Flushes when vertices are queued.
    void FlushPrimitiveBatch();
    // Draws the queued quads and empties the batch; everything else stays,
    // so queuing goes on in the same format.
    void Flush();
    // Gives the quad index buffer back to the device (at shut-down).
    void ReleaseIndexBuffer();

    // The effect the next flushes draw through; null draws without one.
    void SetShader(ShaderEffect* shader) { m_shader = shader; }
    ShaderEffect* GetShader() const { return m_shader; }

    int GetQueuedCount() const { return m_queuedCount; }
    int GetStride() const { return m_stride; }
    int GetIndexBuffer() const { return m_quadIndexBuffer; }
    int GetVertexBuffer() const { return m_vertexBuffer; }

private:
    void MakeIndexBuffer();

    ScreenVertex m_vertices28[kMaxVertices];
    TexturedVertex m_vertices24[kMaxVertices];
    int m_queuedCount = 0;
    int m_quadIndexBuffer = -1;
    int m_vertexBuffer = -1;
    const void* m_activeVertices = nullptr;
    int m_stride = 0;
    ShaderEffect* m_shader = nullptr;
    RenderDevice* m_device;
};
