#pragma once
// SgNode: the base of every scene node.
//
// A node holds a transform (position, scale, rotation) relative to its
// parent, the matrices and bounds derived from it (UpdateXForms), the id of
// one item of its resource server, integer-keyed properties, and the hooks
// through which the scene graph updates, finishes and draws it. A plain
// SgNode is a group node whose box is made from its children.
//
// Lifetime: a node is owned by its parent's tree (Object's rules). Its
// destructor leaves every set and cell of the current scene graph, destroys
// the children that die with it, and hands the others to the scene graph as
// self-removing nodes placed at their world position under the root.
//
// Properties: ids 0-2 (user words), 4096 (text, read into a CStr) and
// 4352-4361 (the extra words). Words that carry an object (user words 1 and
// 2, 4356, 4357, 4359, 4361) are intptr_t; the others are int32_t. Unknown
// ids answer false and change nothing.
#include "core/CMatrix.h"
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/clazz.h"

#include <cstdint>

class ResourceServer;
class SceneGraph;
struct CellRect;
struct OrientedBox;
struct ScriptMethodBinding;

// A box in a node's frame: min x, y, z, max x, y, z.
struct NodeBox
{
    float v[6];

    CVector Min() const { return CVector(v[0], v[1], v[2]); }
    CVector Max() const { return CVector(v[3], v[4], v[5]); }
};

enum SgNodeChanges
{
    SGNODE_CHANGED_SCALE = 1,
    SGNODE_CHANGED_POSITION = 2,
    SGNODE_CHANGED_ROTATION = 4,
};

enum SgNodeRegistrations
{
    SGNODE_REGISTERED_UPDATING = 1,  // in the scene graph's updating set
    SGNODE_REGISTERED_SERVER = 2,    // told to its server through OnNodeAdded
};

enum SgNodeProperty
{
    SGNODE_PROP_TEXT = 4096,
    SGNODE_PROP_EXTRA_FIRST = 4352,
    SGNODE_PROP_BELONG = 4353,
    SGNODE_PROP_AUDIBLE_DISTANCE = 4354,
    SGNODE_PROP_DESCEND_REFUSED = 4355,
    SGNODE_PROP_OWNER = 4356,
    SGNODE_PROP_GEOMS = 4357,
    SGNODE_PROP_CELL_LINKING = 4358,
    SGNODE_PROP_DETACHED_PARENT = 4359,
    SGNODE_PROP_ITEM_ID = 4360,
    SGNODE_PROP_CREATOR = 4361,
    SGNODE_PROP_EXTRA_LAST = 4361,
};

const int SGNODE_EXTRA_WORDS = 10;

class SgNode : public Object
{
    DECLARE_RTCLASS(SgNode)
public:
    SgNode();
    // Transform, bounds, item, user word 0 and the extra words; no text,
    // set, cell record or registration.
    SgNode(const SgNode& other);
    ~SgNode() override;

    Object* Clone() override;
    // Object's reading, then "org", "orgRel", "rot" and "scale"; a zero x
    // scale (also a missing one) reads 1 1 1. Marks the scale changed.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    // "id": the item of that name in GetServer (unknown: logged, id 0), or
    // the number itself without a server; stored as property 4360.
    bool Link(XmlDocument* doc, XmlNode* node) override;
    bool LinkServerItem(XmlDocument* doc, XmlNode* node) { return SgNode::Link(doc, node); }
    // Object's writing, then each transform attribute that differs from the
    // identity, and "id" while the node has an item.
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    // 4096 takes a const char* text; the others a word of their size. 4359
    // (the parent a hidden node was taken out of) takes a scene node or
    // null, another object is refused with a line; the node forgets that
    // parent when it goes, and so do the node's copies.
    bool SetPropertyRaw(int id, const void* value) override;
    // 4096 answers into a CStr.
    bool GetPropertyRaw(int id, void* value) override;
    bool GetPropertyIds(std::set<int>& ids) override;
    bool AddChild(Object* child) override;
    bool RemoveChild(Object* child) override;

    virtual ResourceServer* GetServer() { return nullptr; }
    virtual bool IsFinished() { return true; }
    virtual void Finish() {}
    virtual void Restart() {}
    // Distance along the ray to the node's oriented box, -1 when missed or
    // when the origin lies inside the box; hit is set on a test.
    virtual float IntersectRay(const CVector& origin, const CVector& direction, SgNode** hit, void* reserved);
    // The node's box placed and turned by its world matrix; the matrix's
    // scale is not applied to the extents.
    OrientedBox GetOrientedBox() const;
    // Rebuilds the matrices, boxes and sphere of this node and its subtree;
    // answers 1.
    virtual int UpdateXForms(bool checkChanged, bool force);
    virtual int Update(int elapsed, int now);
    virtual bool Render(int flags, const CMatrix& m, float frameDelta, float frameTime);
    // Fills m_box in the node's own units; the base box is empty.
    virtual void UpdateBoundingBox();

    // out = the world matrix (swayed by the wind for windy items) combined
    // with m by the two low bits of flags: 1 base × m, 2 m × base.
    CMatrix& GetRenderMatrix(CMatrix& out, int flags, const CMatrix& m);
    void GetCellRect(int& x0, int& z0, int& x1, int& z1) const;
    bool CellRectChanged() const;
    bool QueryServerItem(int code, void* out);
    bool SetServerItemParam(int code, const void* value);

    void SetPosition(const CVector& position);
    void SetRotation(const Quaternion& rotation);
    void SetScale(const CVector& scale);
    const CVector& GetPosition() const { return m_position; }
    const Quaternion& GetRotation() const { return m_rotation; }
    const CVector& GetScale() const { return m_scale; }

    static const ScriptMethodBinding s_scriptMethods[];

    // Transform statistics of the last pass from the root.
    static int s_xformCalls;
    static int s_xformChecks;

    int32_t m_updateFrom = 1;  // Update runs while 0 < m_updateFrom < now
    int32_t m_lastUpdate = 1;  // 1: never updated
    int32_t m_deleteTime = 0;  // scene time of a scheduled deletion; 0 none
    CMatrix m_localMatrix = CMatrix::Identity();
    CMatrix m_worldMatrix = CMatrix::Identity();
    CVector m_position{0, 0, 0};
    CVector m_scale{1, 1, 1};
    Quaternion m_rotation;
    CVector m_worldPosition{0, 0, 0};
    Quaternion m_worldRotation;
    CVector m_boundCentre{0, 0, 0};
    float m_boundRadius = 0;
    NodeBox m_subtreeBox{{0, 0, 0, 0, 0, 0}};
    NodeBox m_box{{0, 0, 0, 0, 0, 0}};  // own box, scaled by m_scale
    bool m_onGround = false;            // height measured from the ground
    uint32_t m_changes = 0;             // SgNodeChanges since the last update
    bool m_boxDirty = true;
    bool m_diesWithParent = true;
    bool m_finishing = false;  // in (or below) the self-removing set
    bool m_outlined = false;
    uint32_t m_outlineColour = 0;
    float m_outlineWidth = 0;
    bool m_nearCulled = false;
    int32_t m_drawPass = -1;
    bool m_collected = false;
    int32_t m_itemId = -1;
    int32_t m_drawnFrame = 0;
    int32_t m_testedFrame = 0;
    float m_viewDistance = 0;
    // The opacity a near filter gave the node (1 not faded), valid only for
    // the frame it was written in (m_nearOpacityFrame, the timer's frame
    // count); NodeFadeFactor takes it into its answer.
    float m_nearOpacity = 1.0f;
    int32_t m_nearOpacityFrame = -1;
    bool m_isRoot = false;
    int32_t m_userWord0 = 0;
    intptr_t m_userSlots[2] = {0, 0};  // properties 1 and 2
    CStr m_text;
    intptr_t m_extraProps[SGNODE_EXTRA_WORDS] = {0, 1000, 0, 0, 0, 0, 0, 0, 1, 0};
    CellRect* m_cellRect = nullptr;  // owned by the scene graph
    uint32_t m_registrations = 0;    // SgNodeRegistrations
    // The node's places in the scene graph's moved and updating sets, which
    // every frame walks and fills: kept here, they need no look-up.
    int32_t m_movedPlace = -1;
    int32_t m_updatingPlace = -1;

protected:
    // Marks every ancestor, from the parent up, changed until one already is.
    void MarkAncestorsChanged();

private:
    void HandChildrenOn(SceneGraph* scene);
    SgNode* GetDetachedParent() const;
    bool SetDetachedParent(Object* parent);

    // The nodes whose detached parent is this node, linked through their
    // own two links, so that each forgets it when this node goes.
    SgNode* m_firstDetached = nullptr;
    SgNode* m_nextDetached = nullptr;
    SgNode* m_prevDetached = nullptr;
};

// The scene graph of the current world; null when there is none.
SceneGraph* GetSceneGraph();
// Whether the id's value is a pointer-sized slot.
bool IsPointerProperty(int id);
