#pragma once
// The records scene nodes hand to their resource servers. A server reads
// them only for the span of the call that carries them; pointers in them
// point into the node (or the caller's stack) and are not kept.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/Quaternion.h"

#include <cstdint>
#include <vector>

class SgNode;
struct NodeBox;

// The actions an animated model node asks its server to play.
typedef std::vector<int32_t, KernelAllocator<int32_t>> SequenceList;

enum NodeQueryCode
{
    NODE_QUERY_BOX = 0x3000,     // NodeBoxQuery: the item's box for the node
    NODE_QUERY_MARKER = 0x3004,  // NodeMarkerQuery: a marker point of the item
    NODE_QUERY_MODEL = 16394,    // AnimatedModel*: the item's model, null none
    NODE_QUERY_SNAPSHOT = 12295, // forwarded read of a static model's snapshot
    NODE_QUERY_SECOND_PART = 12322,  // int32: the sound item has a second part
    NODE_QUERY_END_PART = 12323,     // int32: the sound item has an end part
};

// QueryItem (id, NODE_QUERY_BOX, &record): the server fills *box.
struct NodeBoxQuery
{
    SgNode* node;
    NodeBox* box;
};

// QueryItem (id, NODE_QUERY_MARKER, &record): the server writes the
// transform of marker point `marker` of its item; unanswered, the record
// keeps the identity transform it was made with.
struct NodeMarkerQuery
{
    SgNode* node;
    CVector position{0, 0, 0};
    Quaternion rotation;
    CVector scale{1, 1, 1};
    int32_t marker = 0;
};

// UpdateItem (id, &record): advance the node's item by elapsed ms.
struct NodeUpdateRecord
{
    SgNode* node;
    int32_t elapsed;
};

// RenderItem of the model kinds. Animated kinds pass the node; the static
// kind passes mode 2 in its place.
struct ModelRenderRecord
{
    const CMatrix* matrix;
    float fade;  // 0 … 1, the alpha the item is drawn with
    SgNode* node;
};

struct StaticModelRenderRecord
{
    const CMatrix* matrix = nullptr;  // the node's world matrix
    float fade = 1.0f;                // below 0.6 the model draws blended
    int32_t mode = 0;                 // handed to the device's cull mode; nodes pass 2
};

// SetItemParam (id, code, &record) of an animated model node's sequence
// properties: codes 8704, 8708 and 8709 carry an action, 8710 the list.
struct SequenceParamRecord
{
    SgNode* node;
    int32_t action;
    const SequenceList* sequences;  // only with code 8710
};

// SetPropertyRaw of 8704 and 8709 from the game logic: the action and
// whether it is forced. The node reads the first word, the action.
struct NodeActionRecord
{
    int32_t action;
    bool force;
};

// RenderItem of the particles and decals kinds.
struct NodeMatrixRecord
{
    const CMatrix* matrix;
    SgNode* node;
};

// RenderItem of the projector and point light kinds.
struct LightRenderRecord
{
    CMatrix matrix;
    float range;  // the projector's range or the light's radius
};

// RenderItem of the lines kind.
struct LinesRenderRecord
{
    int32_t size;
    int32_t colour;
    CMatrix matrix;
};

// RenderItem of the sprite kind.
struct SpriteRenderRecord
{
    const CVector* position;
    float scaleX;  // 1 / (8 × length of the world matrix's first column)
    float scaleZ;  // 1 / (8 × length of its third column)
    float angle;   // radians
    int32_t colour;
    int32_t mode;
    float phase;   // animation cycles since the start
};

// RenderItem of the sound kind: play the node's part.
struct SoundPlayRecord
{
    SgNode* node = nullptr;
    int32_t part = 0;  // 0 main, 1 second, 2 end
};

// SetItemParam (id, 10497 or 10498, &record) of a decals node.
struct DecalParamRecord
{
    const void* value;
    SgNode* node;
};
