#pragma once
// PrototypeInfo: the base of every prototype description, the data read
// once from the prototype files from which objects of one game class are
// made. Each game class derives its own info, reads its own keys after the
// base's, creates its objects and copies itself for inheritance.
//
// The prototype manager creates infos by class name, numbers them, lets
// them read their element and resolves inheritance: the parent's info is
// copied in first (InheritFrom), then every key the element holds
// overrides the inherited value. Data errors are logged at level 24; the
// ones the game cannot continue from also raise the critical error.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class Obj;
class XmlDocument;
class XmlNode;
struct rtClass;

class PrototypeInfo
{
public:
    KERNEL_ALLOCATED

    PrototypeInfo() = default;
    virtual ~PrototypeInfo() = default;

    // The base keys; a missing attribute keeps the member's value.
    virtual bool LoadFromXML(XmlDocument* doc, XmlNode* element);
    // Once per info, in id order, after the whole tree is loaded.
    virtual void PostLoad() {}
    // The manager's second pass over the prototype files.
    virtual void LoadFromModel(XmlDocument* /*doc*/, XmlNode* /*element*/) {}
    // A new object of the prototype; null in the base, which makes none.
    virtual Obj* CreateObject() { return nullptr; }
    // The base value of an object of the prototype.
    virtual unsigned GetBasePrice() const { return 0; }
    // A class whose prototypes may inherit copies all of its info here
    // (starting with CopyBase); the base logs that its class has none and
    // raises the critical error. False when nothing was copied.
    virtual bool CopyFrom(const PrototypeInfo& other);

    // Copies the parent in; refused (assertion "m_className ==
    // rhs.m_className", false) for a parent of another class, whose copy
    // would read it as the wrong kind.
    bool InheritFrom(const PrototypeInfo& parent);
    // Whether the prototype's class is the record or derives from it.
    bool IsPrototypeOf(const rtClass* record) const;
    // "<class>PrototypeInfo name = '<name>'".
    CStr Describe() const;

    CStr m_className;                    // "Class"
    CStr m_name;                         // "Name", unique among prototypes
    int m_prototypeId = -1;              // index in the manager's table
    int m_resourceType = -1;             // "ResourceType" (by name), -1 none
    bool m_isUpdating = true;            // "IsUpdating": objects join the updating table
    bool m_visibleInEncyclopedia = true; // "VisibleInEncyclopedia"
    bool m_applyAffixes = true;          // "ApplyAffixes"
    bool m_abstract = false;             // "Abstract": only a parent; never inherited
    CStr m_parentPrototype;              // "ParentPrototype"
    const rtClass* m_class = nullptr;    // the registered class of m_className, or null

protected:
    // Every member above: the assignment each derived CopyFrom starts with.
    void CopyBase(const PrototypeInfo& other);
};
