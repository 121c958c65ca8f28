#pragma once
// ModelLinkRecord: what the particles server and the animated models server
// exchange to bind a particle instance to the meshes of a unit's model.
//
// The particles server fills mesh and modelNode and leaves the rest empty;
// QueryItem 0x4007 of the animated models server replaces mesh by the
// model's mesh count and gives every array one entry per mesh (new kernel
// blocks, owned by whoever holds the record); SetItemParam 0x4008 frees
// linkKey and word1 to word4 and nulls them. scratch is freed by the
// particles server right after the query; listA and listB free themselves.
//
// Entries per mesh j: linkKey the vertices (a skinned mesh's own deformed
// copy, else the model's), word1 the vertex count, word2 the 16-bit
// indices, word3 the triangle count, scratch a flag byte (0), word4 the
// matrix that carries the mesh (null for a skinned one), listA the vertex
// format, listB the stride. Pointers are pointer-sized, never 32-bit words.
#include "core/CMatrix.h"
#include "core/KernelAlloc.h"

#include <cstdint>
#include <vector>

class SgNode;

struct ModelLinkRecord
{
    int32_t mesh = 0;
    SgNode* modelNode = nullptr;
    uint8_t** linkKey = nullptr;
    std::vector<int32_t, KernelAllocator<int32_t>> listA;
    std::vector<int32_t, KernelAllocator<int32_t>> listB;
    int* word1 = nullptr;
    uint16_t** word2 = nullptr;
    int* word3 = nullptr;
    uint8_t* scratch = nullptr;
    const CMatrix** word4 = nullptr;
    int32_t word5 = 0;
};
