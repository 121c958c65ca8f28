// SgGameUnitNode: an animated model node with its own class record.
#include "scene/SgGameUnitNode.h"

IMPLEMENT_RTCLASS(SgGameUnitNode, SgAnimatedModelNode, nullptr)

Object* SgGameUnitNode::Clone()
{
    return new SgGameUnitNode(*this);
}
