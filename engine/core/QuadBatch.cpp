/*
 * Collects quads in a memory array and copies them to the device's dynamic buffer in one go at
 * each flush. Both vertex arrays share one queued count, and the format given to
 * BeginPrimitiveBatch decides which array and stride Flush copies. The index pattern is the same
 * for every quad, so it is written once and shifted by a base vertex at draw time.
 */
#include "core/QuadBatch.h"

#include "core/Assert.h"

#include <cstring>

QuadBatch::QuadBatch(RenderDevice* device) : m_device(device) {}

void QuadBatch::MakeIndexBuffer()
{
    m_quadIndexBuffer = m_device->CreateIndexBuffer(kMaxQuads * 6, 0);
    uint16_t* indices = m_device->LockIndexBuffer(m_quadIndexBuffer, 0, nullptr, 0);
    if (!indices)
        return;
    for (int k = 0; k < kMaxQuads; ++k)
    {
        // Quad 1 gets indices 4, 5, 6, 4, 6, 7: two triangles sharing the diagonal from its first
        // to its third vertex. The last quad ends at 3999, well within 16 bits.
        uint16_t first = static_cast<uint16_t>(4 * k);
        uint16_t* quad = indices + 6 * k;
        quad[0] = first;
        quad[1] = static_cast<uint16_t>(first + 1);
        quad[2] = static_cast<uint16_t>(first + 2);
        quad[3] = first;
        quad[4] = static_cast<uint16_t>(first + 2);
        quad[5] = static_cast<uint16_t>(first + 3);
    }
    m_device->UnlockIndexBuffer(m_quadIndexBuffer);
}

void QuadBatch::BeginPrimitiveBatch(int format)
{
    // Quads still queued are discarded here, not drawn, so flush before beginning another batch.
    m_queuedCount = 0;
    QEL_ASSERT(m_device != nullptr);
    if (!m_device)
        return;
    if (m_quadIndexBuffer < 0)
        MakeIndexBuffer();
    if (format == RENDER_FORMAT_SCREEN)
    {
        m_vertexBuffer = m_device->GetDynamicBuffer(format);
        m_activeVertices = m_vertices28;
        m_stride = sizeof(ScreenVertex);
    }
    else if (format == RENDER_FORMAT_TEXTURED)
    {
        m_vertexBuffer = m_device->GetDynamicBuffer(format);
        m_activeVertices = m_vertices24;
        m_stride = sizeof(TexturedVertex);
    }
}

ScreenVertex* QuadBatch::AllocBatchQuad28()
{
    // At 3996 queued vertices the sum reaches 4000 and the batch is drawn first. The pointer
    // returned is good for filling only until the next flush, after which its slots are handed out
    // again.
    if (m_queuedCount + 4 >= kMaxVertices)
        Flush();
    ScreenVertex* quad = m_vertices28 + m_queuedCount;
    m_queuedCount += 4;
    return quad;
}

TexturedVertex* QuadBatch::AllocBatchQuad24()
{
    if (m_queuedCount + 4 >= kMaxVertices)
        Flush();
    TexturedVertex* quad = m_vertices24 + m_queuedCount;
    m_queuedCount += 4;
    return quad;
}

void QuadBatch::FlushPrimitiveBatch()
{
    if (m_queuedCount != 0)
        Flush();
}

void QuadBatch::Flush()
{
    if (m_queuedCount == 0)
        return;
    QEL_ASSERT(m_device != nullptr && m_activeVertices != nullptr);
    if (!m_device || !m_activeVertices)
    {
        // The count must return to 0 even when nothing is drawn, since the allocating methods go
        // on from it and would otherwise run past the array.
        m_queuedCount = 0;
        return;
    }
    int first = 0;
    void* target = m_device->LockDynamicBuffer(m_vertexBuffer, m_queuedCount, &first, 0);
    if (!target)
    {
        // No room this frame: the quads are dropped rather than drawn from
        // vertices that were never written.
        m_queuedCount = 0;
        return;
    }
    memcpy(target, m_activeVertices, size_t(m_queuedCount) * m_stride);
    m_device->UnlockBuffer(m_vertexBuffer);
    // The index buffer counts from 0; the base vertex moves it onto the
    // vertices just written.
    m_device->SetIndexBuffer(m_quadIndexBuffer, first);
    m_device->SetVertexBuffer(m_vertexBuffer);
    // Four vertices make two triangles, so 12 queued vertices draw 6.
    int triangles = m_queuedCount / 4 * 2;
    if (m_shader)
        m_device->DrawIndexedRange(RENDER_TRIANGLE_LIST, m_shader, 0, m_queuedCount, 0, triangles);
    else
        m_device->DrawIndexed(RENDER_TRIANGLE_LIST, 0, m_queuedCount, 0, triangles);
    m_queuedCount = 0;
}

void QuadBatch::ReleaseIndexBuffer()
{
    if (m_device)
        m_device->ReleaseIndexBuffer(&m_quadIndexBuffer);
    // A negative handle makes the next BeginPrimitiveBatch build the buffer again.
    m_quadIndexBuffer = -1;
}
