// GeomUserData: the collision proxies of a level's static obstacle boxes
// and of scene nodes.
#include "core/GeomObject.h"

#include "core/GeomBox.h"
#include "core/MatrixTransform.h"
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/SceneGraph.h"

GeomUserData::GeomUserData(const OrientedBox& obstacle)
{
    SceneGraph* scene = GetSceneGraph();
    m_owner = scene ? scene->GetStaticObstacleOwner() : nullptr;
    m_ownerKind = m_owner ? GEOM_OWNER_STATIC_OBSTACLES : GEOM_OWNER_NONE;
    Quaternion rotation;
    rotation.FromMatrix(MatrixFromAxes(obstacle.axis[0], obstacle.axis[1], obstacle.axis[2]));
    MakeBoxAndSphere(obstacle.max - obstacle.min, obstacle.position, rotation);
}

GeomUserData::GeomUserData(SgNode* node)
{
    m_owner = node;
    m_ownerKind = node ? GEOM_OWNER_NODE : GEOM_OWNER_NONE;
    int32_t item = -1;
    if (!node || !node->GetPropertyRaw(SGNODE_PROP_ITEM_ID, &item) || item == -1)
        return;
    AnimatedModel* model = nullptr;
    if (!node->QueryServerItem(NODE_QUERY_MODEL, &model) || !model)
        return;
    const CVector centre = (model->m_boxMin + model->m_boxMax) * 0.5f;
    // The box centre turned by the node's rotation, then moved to it.
    CMatrix m;
    m.SetFromQuaternionAndPosition(node->GetRotation(), node->GetPosition());
    const CVector position = TransformPoint(centre, m);
    MakeBoxAndSphere(model->m_boxMax - model->m_boxMin, position, node->GetRotation());
}
