#pragma once
// BoxyBody: a simple body that is one box, massed as that box.
#include "Server/Objects/PhysicBodies/SimplePhysicBody.h"

class BoxyBody : public SimplePhysicBody
{
    DECLARE_RTCLASS(BoxyBody)
public:
    // A box of the first record's sides (each at least 0.1), the records
    // applied, and the mass of a box of those sides.
    BoxyBody(const ModelGeomInfos& records, float totalMass);
    // Refused.
    BoxyBody();
    BoxyBody(const BoxyBody& other);
    ~BoxyBody() override;
    Object* Clone() override;

    // A box of the first geom's sides.
    void SetTotalMass(float totalMass) override;
};
