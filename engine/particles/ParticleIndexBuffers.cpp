/*
 * Keeps eight index buffers in one static array and hands them out by order number. Creation fills
 * each valid buffer through a lock, and release resets every slot. The getter returns a reference
 * into that array, so a caller holding one sees the slot change on release.
 */
#include "particles/ParticleIndexBuffers.h"

namespace {

MeshBufferHandle s_buffers[8];
const MeshBufferHandle s_none;

void FillQuads(uint16_t* out)
{
    for (int q = 0; q < kParticleQuadLimit; ++q)
    {
        uint16_t b = uint16_t(q * 4);
        // Two triangles share the diagonal from b to b + 2: quad 1 writes 4, 5, 6, 6, 7, 4 into
        // out[6..11]. Quad 199 ends at out[1199], the last index of the buffer.
        uint16_t* o = out + q * 6;
        o[0] = b;
        o[1] = uint16_t(b + 1);
        o[2] = uint16_t(b + 2);
        o[3] = uint16_t(b + 2);
        o[4] = uint16_t(b + 3);
        o[5] = b;
    }
}

void FillSequence(uint16_t* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = uint16_t(i);
}

}  // namespace

void CreateParticleIndexBuffers(RenderDevice* device)
{
    if (!device)
        return;
    for (int k = 0; k < 8; ++k)
    {
        MeshBufferHandle& h = s_buffers[k];
        h = device->CreateMeshIndexBuffer(kParticleIndexBufferSize);
        if (!h.IsValid())
            continue;
        uint16_t* out = device->LockMeshIndexBuffer(h);
        if (out)
        {
            int order = k + 1;
            if (order == PIB_POLY || order == PIB_POLY1)
                FillSequence(out, 800);
            else if (order == PIB_RAIN)
                FillSequence(out, 400);
            else
                FillQuads(out);
        }
        device->UnlockMeshIndexBuffer(h);
    }
}

void ReleaseParticleIndexBuffers(RenderDevice* device)
{
    for (MeshBufferHandle& h : s_buffers)
    {
        if (device && h.IsValid())
            device->ReleaseMeshIndexBuffer(&h);
        // Reset even without a device, so the getter stops giving out the old handle.
        h = MeshBufferHandle();
    }
}

const MeshBufferHandle& GetParticleIndexBuffer(int order)
{
    return order >= 1 && order <= 8 ? s_buffers[order - 1] : s_none;
}
