#pragma once
// SimplePhysicBody: the base of the one-body shapes a simple physical
// object is given (box, sphere, ray, or whatever its records describe),
// each with its mass record made from its shape. Every simple body answers
// this class as its family.
//
// A simple body exists only through the shape constructors of its class:
// the default and copy constructors, Clone and the class's create function
// are refused (assertion "0"; the constructors still leave a valid body of
// the default construction, Clone and create answer null).
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "core/Assert.h"

class SimplePhysicBody : public PhysicBody
{
    DECLARE_RTCLASS(SimplePhysicBody)
public:
    rtClass* GetFamilyClass() const override;
    // The mass record for that total mass, from the body's shape.
    virtual void SetTotalMass(float totalMass) = 0;

protected:
    SimplePhysicBody() {}
    explicit SimplePhysicBody(const CStr& modelName) : PhysicBody(modelName) {}
    // The first transform's inner geom replaced by the shape (the old one
    // deleted); without a transform the shape is deleted.
    void ReplaceFirstShape(Geom* shape);
};

// The record of a simple body class whose create function is refused.
#define IMPLEMENT_REFUSED_RTCLASS(Class, Base)                               \
    static Object* Class##_Create()                                          \
    {                                                                        \
        AssertFailed("0", __FILE__, __LINE__);                               \
        return nullptr;                                                      \
    }                                                                        \
    static rtClass* Class##_GetBase() { return Base::GetStaticClass(); }     \
    rtClass Class::s_rtClass = {#Class, sizeof(Class), &Class##_Create, &Class##_GetBase, -1, nullptr, 0};
