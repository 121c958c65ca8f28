#pragma once
// Run-time class records.
//
// Every class that can be created by name, saved as a node or seen by scripts
// has one static record: its name, instance size, create function (null for
// an abstract class), base-record getter, the id the registry gave it (-1
// until registered; the root record Object holds 0), its script-method table
// and the script server's reference to the class's script table. The kernel
// keeps the registry by name and creates objects from it.

class Object;
struct ScriptMethodBinding;

struct rtClass
{
    const char* m_name;
    int m_objectSize;
    Object* (*m_fnCreateObject)();
    rtClass* (*m_fnGetBase)();
    int m_classId;
    const ScriptMethodBinding* m_scriptMethods;
    int m_scriptClassRef;

    // The new instance (reference count 0), or null; an abstract class is
    // reported through the kernel's assertion hook.
    Object* CreateObject() const;
    bool IsDerivedFrom(const rtClass* other) const;
    bool IsDerivedFromName(const char* name) const;
    rtClass* GetBase() const { return m_fnGetBase ? m_fnGetBase() : nullptr; }
};

// In a class body: the record and the virtual that answers it.
#define DECLARE_RTCLASS(Class)                    \
public:                                           \
    static rtClass s_rtClass;                     \
    static rtClass* GetStaticClass() { return &s_rtClass; } \
    rtClass* GetClass() const override { return &s_rtClass; }

// In a source file: a creatable class and its base.
#define IMPLEMENT_RTCLASS(Class, Base, methods)                                  \
    static Object* Class##_Create() { return new Class; }                        \
    static rtClass* Class##_GetBase() { return Base::GetStaticClass(); }         \
    rtClass Class::s_rtClass = {#Class, sizeof(Class), &Class##_Create, &Class##_GetBase, -1, methods, 0};

// An abstract class: no create function.
#define IMPLEMENT_ABSTRACT_RTCLASS(Class, Base, methods)                 \
    static rtClass* Class##_GetBase() { return Base::GetStaticClass(); } \
    rtClass Class::s_rtClass = {#Class, sizeof(Class), nullptr, &Class##_GetBase, -1, methods, 0};
