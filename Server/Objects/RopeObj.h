#pragma once
// RopeObj: a rope, cable or garland between two posts of the level (two
// scene nodes of the landscape, or two game objects). Whole, it is only a
// stretched model: its node sits at the first tie point, turned towards the
// second, and scaled along its z axis so that the model spans the distance.
// When a breakable object holding one of its ends breaks, the rope is
// replaced by a physical broken rope ("brokenRope") whose ends stay tied to
// the posts that still stand. Its own body is disabled and its collision
// off for its whole life.
//
// Posts are resolved after loading; a rope whose posts cannot be resolved
// is logged and removed. Made only through the prototype.
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "core/KernelAlloc.h"

#include <vector>

class SgNode;

class RopeObjPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then "BrokenModel"; the body is a box of
    // "Size".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;

    CStr m_brokenModel;  // "BrokenModel": empty, the rope cannot break
};

// One end of the rope.
struct RopePost
{
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    CStr m_serverObjName;          // the holding game object; empty: a scene node holds it
    NameList m_nodesNameHierarchy; // the holding node and its ancestors below the root, top first
    SgNode* m_tiedNode = nullptr;  // the scene graph's
    int m_tiedObjectId = -1;       // the holding object, -1 none
    CStr m_lpName;                 // "LP_PART0" + n of the holding model
    CVector m_postTiePos{0, 0, 0}; // world position of the tie
};

// How a holding node is searched for.
enum RopeFindMode
{
    ROPE_FIND_BY_NODE_POSITION,
    ROPE_FIND_BY_LOAD_POINTS,
};

class RopeObj : public SimplePhysicObj
{
    DECLARE_RTCLASS(RopeObj)
public:
    typedef std::vector<RopePost, KernelAllocator<RopePost>> PostList;
    typedef std::vector<CVector, KernelAllocator<CVector>> PointList;

    explicit RopeObj(const RopeObjPrototypeInfo* info);
    ~RopeObj() override;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    RopeObjPrototypeInfo* GetPrototypeInfo() const override;

    // Obj's keys, then the tie positions and the "Post" children.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // Obj's keys, then a "Post" per post when there are exactly two.
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    // The simple object's, then tying by positions and the posts' set-up.
    void PostLoadStep2() override;
    CVector GetNodePosition() override { return GetPosition(); }

    // Replaces the rope by its broken form; the end held by the breaker
    // stays tied to it only with keepTie.
    void Break(int breakerId, bool keepTie);

    // The node of the point's 128 m cell that stands at the point (by
    // position) or carries a load point there; null for none and for a
    // point outside the grid.
    SgNode* FindTiedNode(const CVector& point, RopeFindMode mode) const;
    // The node at P turned to look along Q - P, its z scaled to span.
    void StretchModel(const CVector& from, const CVector& to);

    const PostList& GetPosts() const { return m_posts; }
    PostList& GetPosts() { return m_posts; }
    const PointList& GetTiePositions() const { return m_tiePositions; }
    const PointList& GetTiedObjectPositions() const { return m_tiedObjPositions; }
    const std::vector<int>& GetTiedBreakables() const { return m_tiedBreakables; }
    float GetLengthScale() const { return m_lengthScale; }

private:
    void TieByPositions();
    void SetUpPosts();
    // Fills a post from its node and tie point.
    void FillPost(RopePost& post, SgNode* node, const CVector& tie);
    bool ResolvePost(RopePost& post);
    void RemoveWithLine(const CStr& line);

    PostList m_posts;
    float m_lengthScale = 1.0f;
    PointList m_tiePositions;
    PointList m_tiedObjPositions;
    std::vector<int> m_tiedBreakables;
};
