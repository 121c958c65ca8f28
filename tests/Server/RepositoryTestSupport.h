#pragma once
// Grid inventories in miniature for the repositories' tests, fuzz target
// and bench: resource types of the sizes 1 x 1, 2 x 1 and 2 x 2, object
// prototypes of each, a test chest ("someChest") with a repository of its
// own, an owner that counts its mass recomputations, and a physical crate
// whose mass the repository adds up. The physics world lives as long as
// the level, so the chest and the crate are real physical objects.
//
// Resource type ids (pre-order): 0 "GOODS" (1 x 1), 1 "FOOD" (a kind of
// goods), 2 "SMALL" (1 x 1), 3 "WIDE" (2 x 1), 4 "SQUARE" (2 x 2), 5 "FLAT"
// (no size), 6 "GUN" (1 x 1), 7 "SPARE" (1 x 1).
#include "Objects/Base/ObjTestSupport.h"

#include "Server/DynamicScene.h"
#include "Server/GeomRepository.h"
#include "Server/IzvratRepository.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/GeomObj.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/ResourceManager.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace test {

enum RepositoryTestType
{
    TYPE_GOODS = 0,
    TYPE_FOOD = 1,
    TYPE_SMALL = 2,
    TYPE_WIDE = 3,
    TYPE_SQUARE = 4,
    TYPE_FLAT = 5,
    TYPE_GUN = 6,
    TYPE_SPARE = 7,
};

// A chest as the repositories use one: its children lie in its own
// repository (first fit); it gives them up without a notice and takes
// objects from a repository, removing itself when left empty.
class TestChest : public PhysicObj, public IChest
{
public:
    explicit TestChest(const PhysicObjPrototypeInfo* info) : PhysicObj(info), m_repository(8, 8) {}

    GeomRepository* GetRepository() const override { return const_cast<GeomRepository*>(&m_repository); }
    bool CanHaveChild(const rtClass*) const override { return true; }
    bool AddChild(Obj* child) override
    {
        if (!Obj::AddChild(child))
            return false;
        child->SetParent(GetId(), false);
        GeomRepositoryItem item(child->GetId());
        m_repository.AddItem(item, 0);
        return true;
    }
    bool RemoveChild(Obj* child) override
    {
        Obj::RemoveChild(child);
        const int index = child && child->GetParentId() == GetId() ? m_repository.FindObjectItem(child->GetId()) : -1;
        if (index == -1)
            return false;
        m_repository.TakeAmountAt(index, 1);
        child->SetParent(-1, false);
        return true;
    }
    bool ReleaseChild(Obj* child) override
    {
        Obj::RemoveChild(child);
        const int index = child && child->GetParentId() == GetId() ? m_repository.FindObjectItem(child->GetId()) : -1;
        if (index == -1)
            return false;
        m_repository.RemoveAmountAt(index, 1);
        child->SetParent(-1, false);
        return true;
    }
    void TakeItemsFrom(GeomRepository* source, bool takeOrphans) override
    {
        if (!source)
            return;
        for (int i = 0; i < source->GetNumItems(); ++i)
        {
            Obj* object = source->GetItem(i).GetObject();
            if (!object || object->IsRemoved())
                continue;
            if (object->GetParentId() != GetId() && !(takeOrphans && object->GetParentId() == -1))
                continue;
            object->SetParent(-1, false);
            source->RemoveAmountAt(i, 1);
            AddChild(object);
        }
        source->RemoveEmptyItems();
        ++m_takes;
        if (m_repository.GetNumItems() == 0)
            Remove();
    }

    GeomRepository m_repository;
    int m_takes = 0;
};

// An owner whose mass follows its repository.
class TestOwner : public TestThing, public IComplexPhysicObj
{
public:
    explicit TestOwner(const PrototypeInfo* info) : TestThing(info) {}
    void ApplyMassShape() override
    {
        ++m_massShapes;
        m_lastMass = m_repository ? m_repository->GetTotalMass() : -1.0f;
    }
    GeomRepository* m_repository = nullptr;
    int m_massShapes = 0;
    float m_lastMass = 0.0f;
};

class TestChestInfo : public PhysicObjPrototypeInfo
{
public:
    Obj* CreateObject() override { return new TestChest(this); }
};

class TestOwnerInfo : public ThingInfo
{
public:
    Obj* CreateObject() override { return new TestOwner(this); }
};

inline PrototypeInfo* CreateRepositoryTestInfo(const CStr& className)
{
    if (className == "TestChest")
        return new TestChestInfo;
    if (className == "TestOwner")
        return new TestOwnerInfo;
    if (className == "GeomObj")
        return new GeomObjPrototypeInfo;
    return CreateThingInfo(className);
}

// g_ResourceManager with the test types while it lives.
class ResourceTypesScope
{
public:
    ResourceTypesScope() : m_previous(g_ResourceManager)
    {
        const char text[] =
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<ResourceTypes>\n"
            "<Type Name=\"GOODS\" geomsize=\"1 1\"><Type Name=\"FOOD\" /></Type>\n"
            "<Type Name=\"SMALL\" geomsize=\"1 1\" />\n"
            "<Type Name=\"WIDE\" geomsize=\"2 1\" />\n"
            "<Type Name=\"SQUARE\" geomsize=\"2 2\" />\n"
            "<Type Name=\"FLAT\" />\n"
            "<Type Name=\"GUN\" geomsize=\"1 1\" />\n"
            "<Type Name=\"SPARE\" geomsize=\"1 1\" />\n"
            "</ResourceTypes>\n";
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("pv_repository_types_" + std::to_string(std::random_device()()) + ".xml");
        {
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        types.LoadResourceTypes(path.c_str());
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        g_ResourceManager = &types;
    }
    ~ResourceTypesScope() { g_ResourceManager = m_previous; }
    ResourceTypesScope(const ResourceTypesScope&) = delete;
    ResourceTypesScope& operator=(const ResourceTypesScope&) = delete;

    ResourceManager types;

private:
    ResourceManager* m_previous;
};

// The physics world for the owner's lifetime, made before the objects.
class RepositoryPhysicsScope
{
public:
    RepositoryPhysicsScope()
    {
        RegisterPhysicObjectClasses();
        InitPhysicsWorld();
    }
    ~RepositoryPhysicsScope() { DestroyPhysicsWorld(); }
};

class RepositoryWorld
{
public:
    RepositoryWorld()
    {
        m_previousFactory = PrototypeManager::SetInfoFactory(CreateRepositoryTestInfo);
        RegisterRepositoryClasses();
        PhysicObj::RegisterPropertyNames();
        const char text[] =
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\" ?>\n<Prototypes>\n"
            "<Prototype Class=\"TestThing\" Name=\"small\" ResourceType=\"SMALL\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"wide\" ResourceType=\"WIDE\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"square\" ResourceType=\"SQUARE\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"spare\" ResourceType=\"SPARE\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"bread\" ResourceType=\"FOOD\" />\n"
            "<Prototype Class=\"TestThing\" Name=\"pistol\" ResourceType=\"GUN\" />\n"
            "<Prototype Class=\"TestChest\" Name=\"someChest\" ResourceType=\"SMALL\" />\n"
            "<Prototype Class=\"TestOwner\" Name=\"owner\" />\n"
            "<Prototype Class=\"GeomObj\" Name=\"crate\" ResourceType=\"SMALL\" />\n"
            "</Prototypes>\n";
        LoadPrototypeText(world.prototypes, text);
    }
    ~RepositoryWorld()
    {
        world.container->RemoveAllObjects(true);
        PrototypeManager::SetInfoFactory(m_previousFactory);
    }
    RepositoryWorld(const RepositoryWorld&) = delete;
    RepositoryWorld& operator=(const RepositoryWorld&) = delete;

    int Make(const char* prototype, const char* name = "") { return world.Create(name, -1, prototype); }
    Obj* Object(int id) const { return world.container->GetEntityByObjId(id); }
    template <class T>
    T* As(int id) const
    {
        return dynamic_cast<T*>(Object(id));
    }
    // An item of a new object of the prototype.
    GeomRepositoryItem ObjectItem(const char* prototype) { return GeomRepositoryItem(Make(prototype)); }
    static GeomRepositoryItem Stack(int type, int amount)
    {
        GeomRepositoryItem item;
        item.InitResource(type, amount);
        return item;
    }
    int Count() const { return world.container->size(); }

    ResourceTypesScope resources;
    RepositoryPhysicsScope physics;
    ObjectWorld world;

private:
    PrototypeManager::InfoFactory m_previousFactory;
};

}  // namespace test
