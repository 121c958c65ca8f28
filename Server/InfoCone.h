#pragma once
// The info cone: which game object the player points at with the mouse.
//
// Every frame the player updates the cone from the camera and the cursor
// (the host's render device) and asks for the object inside it that is best
// aligned with its axis and not hidden behind anything. The cone is a ray
// from the camera towards the point under the cursor, widened by an angle;
// a sphere that grows with the distance along the axis stands for its
// cross-section. Candidates come from the landscape collision cells the
// scene graph's ring walk marks visible; hiding is checked with the
// dynamic scene's ray query. Both geoms live outside every space.
#include "core/CVector.h"

class GeomRay;
class GeomSphere;
class Obj;
class PhysicObj;
class SgNode;
struct dxGeom;

class InfoCone
{
public:
    // The classes (and their kinds) whose objects can be pointed at.
    static const char* const kTargetClassNames[];
    static const int kTargetClassCount;

    // Makes the sphere (radius 1) and the ray (length 1).
    InfoCone();
    // Releases whatever Release has not.
    ~InfoCone();
    InfoCone(const InfoCone&) = delete;
    InfoCone& operator=(const InfoCone&) = delete;

    // Frees the sphere and the ray; the cone finds nothing afterwards.
    void Release();
    // False when there is no cursor (or no host device to ask); otherwise
    // the cone follows the camera and the cursor, and ownerId (the player's
    // vehicle) is the object it never chooses.
    bool Update(int ownerId);
    // The best-aligned visible object's id, or -1 (also without the scene
    // graph's visibility data for this frame).
    int FindTarget();
    // The nearest marked obstacle on the way from the origin towards the
    // point, over maxLength when it is at least 0.1, else up to the point;
    // true and its position in hit.
    bool TraceToPoint(const CVector& point, CVector& hit, float maxLength);
    // Whether the cone sphere, where it stands, touches the terrain.
    bool IntersectsLandscape();

    int GetOwnerId() const { return m_ownerId; }
    const CVector& GetOrigin() const { return m_origin; }
    const CVector& GetTargetPoint() const { return m_targetPoint; }
    const CVector& GetAxis() const { return m_axis; }
    const CVector& GetUnitAxis() const { return m_unitAxis; }
    float GetLength() const { return m_length; }
    float GetCosine() const { return m_cosine; }
    float GetTangent() const { return m_tangent; }
    GeomSphere* GetConeSphere() const { return m_sphere; }
    GeomRay* GetRay() const { return m_ray; }

private:
    // The object the cell's id stands for when it can be a target: a
    // trailer stands for its towing vehicle; null when it is skipped.
    PhysicObj* ResolveCandidate(int id) const;
    // The better of best and the scores of the object's body geoms that
    // lie inside the cone and in sight.
    float ScoreObject(const PhysicObj& object, float best);
    // Whether the geom lies inside the cone, scores above best and nothing
    // hides it; its score in score.
    bool ScoreGeom(dxGeom* geom, float best, float& score);

    int m_ownerId = -1;
    CVector m_origin{0, 0, 0};
    CVector m_targetPoint{0, 0, 0};
    CVector m_axis{0, 0, 0};
    CVector m_unitAxis{0, 0, 0};
    float m_length = 0.0f;
    float m_cosine = 1.0f;
    float m_tangent = 0.0f;
    GeomSphere* m_sphere = nullptr;  // owned
    GeomRay* m_ray = nullptr;        // owned
    // Pixels added to the cursor's x to find the cone's edge on the screen.
    // Nothing sets it, so the edge is the cursor ray itself.
    const int m_coneHalfWidth = 0;
};

// The node whose last drawn frame tells whether the object was on screen: a
// simple object's body node, else the object's visibility node; null for
// none.
SgNode* GetModelNode(const PhysicObj& object);
