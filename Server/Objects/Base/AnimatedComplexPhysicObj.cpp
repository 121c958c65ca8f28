/*
 * Implements the complex object that places its parts again in every update, because the load
 * points they sit on follow the models' animation. The class record names ComplexPhysicObj as its
 * base and refuses direct creation, so instances come from the prototype's CreateObject.
 */
#include "Server/Objects/Base/AnimatedComplexPhysicObj.h"

#include "core/Assert.h"

namespace {

Object* CreateAnimatedComplexDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* AnimatedComplexBase()
{
    return ComplexPhysicObj::GetStaticClass();
}

}  // namespace

AnimatedComplexPhysicObjPrototypeInfo::~AnimatedComplexPhysicObjPrototypeInfo() = default;

Obj* AnimatedComplexPhysicObjPrototypeInfo::CreateObject()
{
    return new AnimatedComplexPhysicObj(this);
}

rtClass AnimatedComplexPhysicObj::s_rtClass = {"AnimatedComplexPhysicObj", sizeof(AnimatedComplexPhysicObj),
                                               &CreateAnimatedComplexDirectly, &AnimatedComplexBase, -1, nullptr, 0};

AnimatedComplexPhysicObj::AnimatedComplexPhysicObj(const AnimatedComplexPhysicObjPrototypeInfo* info)
    : ComplexPhysicObj(info)
{
}

AnimatedComplexPhysicObj::~AnimatedComplexPhysicObj() = default;

Object* AnimatedComplexPhysicObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

AnimatedComplexPhysicObjPrototypeInfo* AnimatedComplexPhysicObj::GetPrototypeInfo() const
{
    return dynamic_cast<AnimatedComplexPhysicObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

void AnimatedComplexPhysicObj::Update(float frameTime, int updateMode)
{
    // The object's own update comes first, so the placement that follows works on its result. The
    // true passed there keeps the rotation the guns already have.
    PhysicObj::Update(frameTime, updateMode);
    // The load points moved with their models' animation.
    RebuildParts(true);
}
