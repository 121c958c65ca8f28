#pragma once
// Chest: a small physical object on the ground holding items: what a
// destroyed vehicle or another repository leaves behind. The repository
// code makes one from the prototype "someChest" and moves the items in; the
// player's vehicle takes them. A chest whose prototype gives it a lifetime
// disappears once that has run out, but never while it is drawn; a chest
// emptied by a transfer removes itself.
//
// The chest owns its repository (made by the class name "GeomRepository";
// none when that class is not registered: children are still parented but
// not stored, and transfers do nothing). The held objects stay the chest's
// children; the repository only links them. Made only through the
// prototype.
#include "Server/GeomRepository.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/ref_ptr.h"

class ChestPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, the collision kind 1 (a box), then
    // "LifeTime".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    float m_lifeTime = -1.0f;  // "LifeTime": seconds a chest lives; limited only above 0
};

class Chest : public SimplePhysicObj, public IChest
{
    DECLARE_RTCLASS(Chest)
public:
    // The repository emptied, 200 x 2000 cells (in practice unlimited).
    explicit Chest(const ChestPrototypeInfo* info);
    ~Chest() override;

    Object* Clone() override;
    ChestPrototypeInfo* GetPrototypeInfo() const override;

    // The life runs down; once it is over the chest goes, unless its node
    // was drawn in the previous frame.
    void Update(float frameTime, int updateMode) override;
    // Parented, and held in the repository when there is one.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // Out of the repository (empty items dropped) and unparented; false for
    // an object the chest does not hold.
    bool RemoveChild(Obj* child) override;
    // "ChestLifeTime": the life left.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // Onto the ground first unless the body is enabled.
    void SetPositionImpl(const CVector& position) override;

    // ---- IChest
    GeomRepository* GetRepository() const override { return m_repository.get(); }
    // Out of the repository without dropping the empty item (the caller
    // walks the items by index) and without a change notice.
    bool ReleaseChild(Obj* child) override;
    void TakeItemsFrom(GeomRepository* source, bool takeOrphans) override;

    float GetLifeLeft() const { return m_chestLifeTime; }

private:
    // The index of the child's item when the chest holds it; -1 otherwise.
    int HeldItemIndex(const Obj* child) const;

    ref_ptr<GeomRepository> m_repository;  // owned; null without the class
    float m_chestLifeTime;                 // seconds left; below 0 once over
};
