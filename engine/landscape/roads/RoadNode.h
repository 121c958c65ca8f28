#pragma once
// RoadNode: one point of the level's road network.
//
// A node has a name (the Object part), a roadset and the model and skin it
// is built from, and up to four named links: forward and backward along the
// road and two sideways links for junctions. A node with a forward link owns
// the piece of road from it to that neighbour; the road manager bends the
// node's model along the curve through the neighbouring nodes (GetCurvePoint)
// and lays it on the terrain.
//
// Lifetime: nodes are children of the manager's root node. The node owns its
// render buffers (released by its destructor); its collision mesh and the
// positions the mesh shares belong to the manager, which releases them.
//
// Errors: reading never fails; missing or malformed attributes keep their
// defaults. A curve asked again while its own join points are being worked
// out (side links that name each other) answers the node's position and logs
// the cycle once.
#include "core/CVector.h"
#include "core/clazz.h"
#include "plugins/RenderDevice.h"

#include <cstdint>

class GeomObjectRoad;
class RoadManager;

// Link slots; also the four edges of a road model: 0 front (largest z),
// 1 back (smallest z), 2 side at the smallest x, 3 side at the largest x.
enum RoadLink
{
    ROAD_FWD_Z = 0,
    ROAD_BACK_Z = 1,
    ROAD_FWD_X = 2,
    ROAD_BACK_X = 3,
    ROAD_LINK_COUNT = 4,
};

// Piece types computed from the links.
enum RoadType
{
    ROAD_STRAIGHT = 0,
    ROAD_JUNCTION3 = 1,
    ROAD_JUNCTION4 = 2,
    ROAD_END = 3,
    ROAD_TYPE_COUNT = 4,
};

class RoadNode : public Object
{
    DECLARE_RTCLASS(RoadNode)
public:
    RoadNode();
    // Releases the render buffers; the collision mesh is the manager's.
    ~RoadNode() override;

    // A new node in the constructed default state; nothing is copied.
    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool Link(XmlDocument*, XmlNode*) override { return true; }
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;

    const CVector& GetPosition() const { return m_org; }
    // The join points of the neighbours (the node's own position when
    // there is none) and the curve through them.
    CVector GetPrevPoint() const;
    CVector GetNextPoint() const;
    CVector GetPointAfterNext() const;
    // The Catmull-Rom point at t from this node to the next point, moved
    // sideways by 1.05 x offset (positive to +x when the road runs to +z).
    CVector GetCurvePoint(float t, float offset) const;
    // The skid-mark index of the node's roadset; -1 without one.
    int GetWheelTraceIndex() const;

    // ---- fields
    CVector m_org{0, 0, 0};          // world position (x, height, z)
    int32_t m_roadsetIndex = -1;     // index in the manager's roadset list, -1: unknown
    CStr m_roadsetName;              // as read
    int32_t m_type = ROAD_STRAIGHT;  // RoadType, from the links
    int32_t m_modelNum = 0;          // model in the roadset's list of the type
    int32_t m_skinNumber = 0;        // material set of the model
    bool m_asCliff = false;          // keeps its own heights instead of the terrain's
    float m_leftOffset = 0;          // the type's smallest model x: where side roads join
    float m_rightOffset = 0;         // the type's largest model x
    float m_top = 0;                 // highest height of the built piece
    CVector m_boxMin{0, 0, 0};       // smallest x and z of the piece (y 0)
    CVector m_boxMax{0, 0, 0};       // largest x and z of the piece (y 0)
    CStr m_linkNames[ROAD_LINK_COUNT];
    RoadNode* m_links[ROAD_LINK_COUNT] = {nullptr, nullptr, nullptr, nullptr};
    RoadNode* m_twin = nullptr;      // a node closer than 1 unit
    RoadManager* m_manager = nullptr;
    float* m_positions = nullptr;    // placed vertices (x, y, z), owned by m_geom
    MeshBufferHandle m_vertexBuffer;
    MeshBufferHandle m_indexBuffer;
    GeomObjectRoad* m_geom = nullptr;
    bool m_drawn = false;            // already drawn in the current draw call
    bool m_reversed = false;         // the model is mirrored along its length
    CVector m_sphereCentre{0, 0, 0};
    float m_sphereRadius = 0;
    int32_t m_visibleFrame = -1;     // last frame the piece was found visible

private:
    // The join point of this node toward m seen from m's backward (fromBack)
    // or forward side; false when this node does not face m.
    bool JoinPointToward(const RoadNode* m, bool fromBack, CVector& out) const;
    // The twin's neighbour point used when this node lacks the link.
    bool TwinPoint(CVector& out) const;

    mutable bool m_inCurve = false;      // GetCurvePoint of this node is being worked out
    mutable bool m_cycleLogged = false;  // the link cycle through it was logged
};
