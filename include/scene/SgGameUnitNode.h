#pragma once
// SgGameUnitNode: an animated model node that the scene cells, the shadow
// code and the servers tell apart as a game unit by its class record.
#include "scene/SgAnimatedModelNode.h"

class SgGameUnitNode : public SgAnimatedModelNode
{
    DECLARE_RTCLASS(SgGameUnitNode)
public:
    SgGameUnitNode() {}
    SgGameUnitNode(const SgGameUnitNode& other) : SgAnimatedModelNode(other) {}

    Object* Clone() override;
};
