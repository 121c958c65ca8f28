#pragma once
// AnimatedComplexPhysicObj: a complex object whose load points move with
// the animation of the parent parts' models, so its parts are placed anew
// in every update (guns keep the turning their aiming gave them).
#include "Server/Objects/Base/ComplexPhysicObj.h"

class AnimatedComplexPhysicObjPrototypeInfo : public ComplexPhysicObjPrototypeInfo
{
public:
    ~AnimatedComplexPhysicObjPrototypeInfo() override;
    Obj* CreateObject() override;
};

class AnimatedComplexPhysicObj : public ComplexPhysicObj
{
    DECLARE_RTCLASS(AnimatedComplexPhysicObj)
public:
    explicit AnimatedComplexPhysicObj(const AnimatedComplexPhysicObjPrototypeInfo* info);
    ~AnimatedComplexPhysicObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    AnimatedComplexPhysicObjPrototypeInfo* GetPrototypeInfo() const override;
    // PhysicObj's update, then every part on its load points' current
    // matrices.
    void Update(float frameTime, int updateMode) override;
};
