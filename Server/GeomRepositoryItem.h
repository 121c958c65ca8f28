#pragma once
// GeomRepositoryItem: one entry of a grid inventory (GeomRepository): a
// game object, or a stack of units of one resource type. A plain record,
// copied by value; the object stays the container's and is named by id.
//
// Errors: an invalid amount and a save item without its type are logged
// at level 24 and leave the item empty; an unlink asked of an object that
// names another repository is an assertion and changes nothing.
#include "core/stringqel.h"

#include <cstdint>

class GeomRepository;
class Obj;
class XmlDocument;
class XmlNode;

// A rectangle of repository cells: the top-left cell and the size. The
// edges are summed in 64 bits: a saved place or a data file's size may be
// anything up to INT_MAX.
struct RepositoryRect
{
    int x = 0, y = 0, w = 0, h = 0;

    bool IsEmpty() const { return w <= 0 || h <= 0; }
    int64_t Right() const { return int64_t(x) + w; }
    int64_t Bottom() const { return int64_t(y) + h; }
    // A non-empty common part.
    bool Intersects(const RepositoryRect& other) const
    {
        return !IsEmpty() && !other.IsEmpty() && x < other.Right() && other.x < Right() && y < other.Bottom() &&
               other.y < Bottom();
    }
    bool Contains(int cx, int cy) const { return cx >= x && cx < Right() && cy >= y && cy < Bottom(); }
    // The whole rectangle lies inside other.
    bool IsInside(const RepositoryRect& other) const
    {
        return x >= other.x && y >= other.y && Right() <= other.Right() && Bottom() <= other.Bottom();
    }
    bool operator==(const RepositoryRect& other) const
    {
        return x == other.x && y == other.y && w == other.w && h == other.h;
    }
};

class GeomRepositoryItem
{
public:
    enum Kind
    {
        KIND_RESOURCE = 0,
        KIND_OBJECT = 1,
    };
    // Units a resource stack holds at most.
    static const unsigned kMaxStack = 5;

    // The empty item.
    GeomRepositoryItem() = default;
    // An item of the object; its type is that of the object's prototype
    // when the object exists.
    explicit GeomRepositoryItem(int objId);

    // A stack of the type; an amount of 0 or less is logged and leaves the
    // item empty.
    void InitResource(int type, int amount);
    void Reset() { *this = GeomRepositoryItem(); }

    bool IsValid() const;
    // 0 when not valid, 1 for an object item, else the units.
    unsigned GetAmount() const;
    bool IsFull() const;
    bool IsObjectItem() const { return m_kind == KIND_OBJECT; }
    int GetResourceType() const { return m_resourceType; }
    // -1 unless a valid object item.
    int GetObjectId() const;
    // The resource type's "geomsize"; (0, 0) for a type that does not exist.
    void GetSize(int& w, int& h) const;
    RepositoryRect GetRect() const;
    RepositoryRect GetRectAt(int x, int y) const;
    // The live object of a valid object item, else null.
    Obj* GetObject() const;
    int GetPrototypeId() const;

    // Units of other this stack can take.
    unsigned CanMerge(const GeomRepositoryItem& other) const;
    // Moves them from other into this stack; the count moved.
    unsigned Merge(GeomRepositoryItem& other);
    // An object item unlinks its object (1, or 0 when n is 0 or the unlink
    // is refused); a stack gives up to n units. The count taken.
    unsigned RemoveAmount(unsigned n);
    // Stores the place and links the object to the repository, its updating
    // off while it lies there.
    void SetPlace(GeomRepository* repository, int x, int y);
    // Object items: unless keepLink, the object leaves the repository and
    // updates again; then the item forgets it. An object that names another
    // repository is an assertion, and nothing changes.
    bool DetachObject(bool keepLink);
    // DetachObject, then the object is removed from the game.
    void DestroyObject(bool keepLink);

    CStr GetDescription() const;
    // The object's prototype name, the resource type's name, or empty.
    CStr GetTypeName() const;

    // The element's object (through the scene's object loader) or its
    // "ResourceType" and "Amount", then "PosX" and "PosY".
    bool LoadFromXml(XmlDocument* doc, XmlNode* element);
    // "PosX", "PosY", then the object's state or the stack's type and
    // amount. False for an object item whose object is gone.
    bool SaveToXml(XmlDocument* doc, XmlNode* element) const;

    bool operator==(const GeomRepositoryItem& other) const;
    bool operator!=(const GeomRepositoryItem& other) const { return !(*this == other); }

    int m_resourceType = -1;                    // resource type id, -1 none
    int m_objId = -1;                           // object id of an object item, -1 none
    unsigned m_amount = 0;                      // units of a stack; 0 for an object item
    int m_kind = KIND_OBJECT;                   // a Kind
    GeomRepository* m_parentRepository = nullptr;  // the repository that holds the item
    int m_posX = -1, m_posY = -1;               // top-left cell; -1 while unplaced
};
