// SimplePhysicObj: the prototype info and its bodies, construction, the
// mass set-up, the scale and what the object hands on to its body.
#include "Server/Objects/Base/SimplePhysicObj.h"

#include "Server/DynamicScene.h"
#include "Server/Objects/PhysicBodies/BoxyBody.h"
#include "Server/Objects/PhysicBodies/GenericBody.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Objects/PhysicBodies/PhysicHelpers.h"
#include "Server/Objects/PhysicBodies/RayBody.h"
#include "Server/Objects/PhysicBodies/SphericBody.h"
#include "core/Assert.h"
#include "core/GeomTransform.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Timer.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "models/AnimatedModel.h"
#include "scene/NodeRecords.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cmath>
#include <cstring>

namespace {

// Builds a physical object around one owned body and keeps the object's primitives, mass and scale
// in step with it. The prototype gathers the mass, model and shapes, CreatePhysicBody turns them
// into a body by collision kind, and the constructor takes that body and runs SetupBody. SetupBody
// copies the body's mass record to the dynamics body, so it has to run again after a mass change.
// After a load, the first step repeats that set-up and the second links the cells and applies skin
// and scale. Much of the rest forwards calls to the body when there is one.
const float kRayBodyLength = 1000.0f;
const float kCellRadiusWithoutModel = 15.0f;
const float kMinMass = 0.001f;
const float kSameScale = 0.00001f;

Object* CreateSimplePhysicObjDirectly()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* SimplePhysicObjBase()
{
    return PhysicObj::GetStaticClass();
}

ModelGeomInfo ShapeRecord(int kind)
{
    ModelGeomInfo record;
    record.m_kind = kind;
    return record;
}

ResourceServer* ModelServer()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetServers().animatedModels : nullptr;
}

AnimatedModel* ModelOfItem(ResourceServer* server, int item)
{
    AnimatedModel* model = nullptr;
    // The -1 that LoadFromModel passes when there is no server ends here as a null model.
    if (!server || item < 0 || !server->QueryItem(item, NODE_QUERY_MODEL, &model))
        return nullptr;
    return model;
}

// The model the body shows: its node's, or before the node is made (the
// mass set-up runs in the first post-load step) the item of its name.
const AnimatedModel* ModelOfBody(PhysicBody& body)
{
    if (const AnimatedModel* model = body.GetModel())
        return model;
    ResourceServer* server = ModelServer();
    if (!server || body.GetModelName().empty())
        return nullptr;
    return ModelOfItem(server, server->GetItemByName(body.GetModelName().c_str(), true));
}

int CurrentFrame()
{
    Timer* timer = g_Kernel ? g_Kernel->GetTimer() : nullptr;
    // Without a kernel or a timer the frame is 0, so a node whose m_drawnFrame is 0 then counts as
    // drawn.
    return timer ? int(timer->m_frameCount) : 0;
}

}  // namespace

rtClass SimplePhysicObj::s_rtClass = {"SimplePhysicObj", sizeof(SimplePhysicObj), &CreateSimplePhysicObjDirectly,
                                      &SimplePhysicObjBase, -1, SimplePhysicObj::s_scriptMethods, 0};

// ---- prototype info

bool SimplePhysicObjPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ReadFloatAttribute(m_mass, element, "Mass");
    XmlGetAttributeString(m_modelFile, element, "ModelFile");
    XmlGetAttributeBool(m_trimeshAllowed, element, "CollisionTrimeshAllowed");
    return true;
}

void SimplePhysicObjPrototypeInfo::LoadFromModel(XmlDocument*, XmlNode* element)
{
    ResourceServer* server = ModelServer();
    const int item = server ? server->GetItemByName(m_modelFile.c_str(), true) : -1;
    const AnimatedModel* model = ModelOfItem(server, item);
    BuildPhysicGeomInfos(item, m_primitives, m_trimeshAllowed);
    // The model's size has to be set before "Size" is read; the other way round it would overwrite
    // the element's value.
    if (!m_primitives.empty())
        m_size = m_primitives.front().m_sizes;
    XmlGetAttributeVector(element, "Size", m_size);
    // The model's height counts only when "Radius" cannot be read: a box from y = -1 to y = 3
    // gives 0.5 * 4 = 2. With no model either, m_radius keeps its value.
    if (!ReadFloatAttribute(m_radius, element, "Radius") && model)
        m_radius = 0.5f * (model->m_boxMax.y - model->m_boxMin.y);
    // Applied last because the box and sphere shapes are built from m_size and m_radius, which are
    // settled only now. With no kind set the call is skipped, since it would clear the primitives
    // just taken from the model.
    if (m_collisionKind != SIMPLE_COLLISION_NONE)
        SetCollisionKind(m_collisionKind);
}

void SimplePhysicObjPrototypeInfo::SetCollisionKind(int kind)
{
    m_collisionKind = kind;
    // Leaves before the clear, so the present primitives stay. They are not fetched anew: going
    // from box to model keeps the one box until LoadFromModel runs.
    if (kind == SIMPLE_COLLISION_MODEL)
        return;
    m_primitives.clear();
    if (kind == SIMPLE_COLLISION_BOX)
    {
        ModelGeomInfo box = ShapeRecord(MODEL_GEOM_BOX);
        box.m_sizes = m_size;
        m_primitives.push_back(box);
    }
    else if (kind == SIMPLE_COLLISION_SPHERE)
    {
        ModelGeomInfo sphere = ShapeRecord(MODEL_GEOM_SPHERE);
        sphere.m_radius = m_radius;
        m_primitives.push_back(sphere);
    }
    else if (kind == SIMPLE_COLLISION_OBSOLETE)
        AssertFailed("obsolete", __FILE__, __LINE__);
}

int SimplePhysicObjPrototypeInfo::KindFromName(const CStr& name, int kind)
{
    if (name == "Box")
        return SIMPLE_COLLISION_BOX;
    if (name == "Sphere")
        return SIMPLE_COLLISION_SPHERE;
    if (name == "Cylinder")
        return SIMPLE_COLLISION_CYLINDER;
    return kind;
}

// The caller owns the result, which is never null: a kind without a body type falls through to the
// substitute box below.
PhysicBody* SimplePhysicObjPrototypeInfo::CreatePhysicBody() const
{
    PhysicBody* body = nullptr;
    switch (m_collisionKind)
    {
    case SIMPLE_COLLISION_BOX: body = new BoxyBody(m_primitives, m_mass); break;
    case SIMPLE_COLLISION_SPHERE: body = new SphericBody(m_primitives, m_mass); break;
    case SIMPLE_COLLISION_RAY: body = new RayBody(kRayBodyLength, m_modelFile); break;
    case SIMPLE_COLLISION_MODEL:
    {
        GenericBody* generic = new GenericBody(1.0f);
        generic->SetTrimeshAllowed(m_trimeshAllowed);
        generic->CreateGeoms(m_primitives);
        generic->SetTotalMass(m_mass);
        body = generic;
        break;
    }
    case SIMPLE_COLLISION_OBSOLETE: AssertFailed("obsolete", __FILE__, __LINE__); break;
    default: break;
    }
    if (!body)
    {
        // Kinds without a body type of their own still need one to exist.
        AssertFailed("body", __FILE__, __LINE__);
        body = new BoxyBody(m_primitives, m_mass);
        body->DisableGeoms();
    }
    if (body->GetGeomCount() == 0)
    {
        ModelGeomInfos unit(1, ShapeRecord(MODEL_GEOM_BOX));
        unit.front().m_sizes = CVector(1, 1, 1);
        body->CreateGeoms(unit);
    }
    body->SetModelName(m_modelFile);
    // Has to follow the last CreateGeoms, so that the substitute unit box is attached to the body
    // as well.
    body->AttachGeomsToOwner();
    return body;
}

// ---- construction

SimplePhysicObj::SimplePhysicObj(const SimplePhysicObjPrototypeInfo* info)
    : PhysicObj(info), m_primitives(info ? info->m_primitives : ModelGeomInfos())
{
    // A null info leaves the object without a body, which is why the methods below test
    // m_physicBody before using it.
    m_physicBody = info ? info->CreatePhysicBody() : nullptr;
    if (m_physicBody)
        m_physicBody->SetOwner(this);
    // Virtual dispatch does not reach a subclass during construction, and the qualified name makes
    // that plain. A subclass's own SetupBody first gets its turn from a later call, such as the
    // one in PostLoadStep1.
    SimplePhysicObj::SetupBody();
}

SimplePhysicObj::~SimplePhysicObj()
{
    // Runs ahead of PhysicObj's destructor, so the body is deleted while the base part of the
    // object still exists.
    delete m_physicBody;
    m_physicBody = nullptr;
}

Object* SimplePhysicObj::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

SimplePhysicObjPrototypeInfo* SimplePhysicObj::GetPrototypeInfo() const
{
    return static_cast<SimplePhysicObjPrototypeInfo*>(Obj::GetPrototypeInfo());
}

// ---- mass

void SimplePhysicObj::SetupBody()
{
    if (!m_physicBody)
        return;
    // The next line reads m_space, so the object's space has to be set up first.
    CreateOwnSpace(false);
    m_physicBody->AddGeomsToSpace(m_space);
    dMass mass;
    dMassSetZero(&mass);
    dMassAdd(&mass, &m_physicBody->GetMassRecord());
    // The negated test also catches NaN, which would slip through a plain "less than". A mass of
    // 0.0005 is replaced, one of 0.001 is kept.
    if (!(mass.mass >= kMinMass))
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: mass is too low: %.3f for ", mass.mass) + Describe());
        dMassSetSphereTotal(&mass, 1, 1);
    }
    // Setting the same mass again changes nothing, but the physics library
    // checks and inverts it each time, and the load's second step sets up
    // every body once more.
    dMass current;
    dBodyGetMass(m_body, &current);
    // The comparison is by bytes, so 0.0 against -0.0 counts as a difference; that costs one
    // redundant dBodySetMass and nothing more.
    if (std::memcmp(&current, &mass, sizeof mass) != 0)
        dBodySetMass(m_body, &mass);
    const AnimatedModel* model = ModelOfBody(*m_physicBody);
    // Half the box's diagonal reaches every corner from its centre: a model of 2 by 3 by 6 has a
    // diagonal of 7 and gets a radius of 3.5.
    SetCellRadius(model ? 0.5f * (model->m_boxMax - model->m_boxMin).Length() : kCellRadiusWithoutModel);
}

void SimplePhysicObj::SetBodyTotalMass(float mass)
{
    // A body that is not a SimplePhysicBody keeps its mass, and the caller is not told.
    if (SimplePhysicBody* simple = dynamic_cast<SimplePhysicBody*>(m_physicBody))
        simple->SetTotalMass(mass);
}

void SimplePhysicObj::SetMassValue(float mass)
{
    SetBodyTotalMass(mass);
    // Without this the new mass would stay in the body's record and never reach the dynamics body.
    SetupBody();
}

// ---- scale and primitives

void SimplePhysicObj::ApplyFirstPrimitiveOffset()
{
    // An empty list leaves the previous mass-centre offset in place.
    if (!m_primitives.empty())
        SetMassCenterOffset(m_primitives.front().m_position);
}

void SimplePhysicObj::SetScale(float scale, bool scaleMass)
{
    // Written as a negation so that NaN is refused along with zero and negative scales; the second
    // test adds infinity.
    if (!(scale > 0) || !std::isfinite(scale))
    {
        KLOG(LOG_LEVEL_ERROR, StrFormat("Error: invalid scale %g for ", double(scale)) + Describe());
        return;
    }
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // The present scale is read from the node, so without one there is no ratio to apply and
    // nothing changes, m_scale included.
    if (!node)
        return;
    // The change is relative to what the node shows now: going from 2 to 3 multiplies the
    // primitives by 1.5. A node scale of 0 gives an infinite ratio, which the next test turns
    // away.
    const float ratio = scale / node->GetScale().x;
    if (!std::isfinite(ratio) || std::fabs(ratio - 1.0f) < kSameScale)
        return;
    for (ModelGeomInfo& primitive : m_primitives)
    {
        primitive.m_position = primitive.m_position * ratio;
        primitive.m_sizes = primitive.m_sizes * ratio;
        primitive.m_radius *= ratio;
    }
    m_physicBody->SetGeomSizes(m_primitives);
    ApplyFirstPrimitiveOffset();
    if (scaleMass)
    {
        // Mass follows volume, so it takes the cube of the ratio: 10 kg at a ratio of 2 becomes 80
        // kg.
        SetBodyTotalMass(GetMass() * ratio * ratio * ratio);
        SetupBody();
    }
    m_physicBody->UpdateNodeTransform();
    node->SetScale(CVector(scale, scale, scale));
    m_physicBody->UpdateNodeTransform();
    m_scale = scale;
}

void SimplePhysicObj::RebuildPrimitives()
{
    if (!m_physicBody)
        return;
    // Data flows the other way here: the body's geoms are the source and the object's own list is
    // overwritten.
    m_primitives = m_physicBody->GetGeomInfos();
    ApplyFirstPrimitiveOffset();
}

void SimplePhysicObj::SetPrimitives(const ModelGeomInfos& primitives)
{
    m_primitives = primitives;
    if (m_physicBody)
        m_physicBody->SetGeomSizes(m_primitives);
    ApplyFirstPrimitiveOffset();
}

void SimplePhysicObj::RecreateGeomsFromPrimitives(const ModelGeomInfos& primitives)
{
    m_primitives = primitives;
    // Where SetPrimitives passes the list to SetGeomSizes, this has the body create geoms from it.
    // Neither runs SetupBody, so the mass on the dynamics body stays as it was.
    if (m_physicBody)
        m_physicBody->CreateGeoms(m_primitives);
    ApplyFirstPrimitiveOffset();
}

// ---- what the body follows

void SimplePhysicObj::SetPassed()
{
    // The base goes first, then the body, in this method and the next four. The body is an object
    // with its own state, so a change not passed on would leave the two disagreeing.
    PhysicObj::SetPassed();
    if (m_physicBody)
        m_physicBody->SetPassed();
}

void SimplePhysicObj::Remove()
{
    PhysicObj::Remove();
    if (m_physicBody)
        m_physicBody->Remove();
}

void SimplePhysicObj::SetBelong(int belong)
{
    PhysicObj::SetBelong(belong);
    if (m_physicBody)
        m_physicBody->SetBelong(belong);
}

void SimplePhysicObj::EnableUpdating()
{
    PhysicObj::EnableUpdating();
    if (m_physicBody)
        m_physicBody->EnableUpdating();
}

void SimplePhysicObj::DisableUpdating()
{
    PhysicObj::DisableUpdating();
    if (m_physicBody)
        m_physicBody->DisableUpdating();
}

void SimplePhysicObj::UpdateNodeTransform()
{
    if (m_physicBody)
        m_physicBody->UpdateNodeTransform();
}

void SimplePhysicObj::UpdateNodeInScene()
{
    if (m_physicBody)
        m_physicBody->UpdateNodeInScene();
}

void SimplePhysicObj::CollectNodes(NodeList& nodes)
{
    if (m_physicBody)
        m_physicBody->CollectNodes(nodes);
}

void SimplePhysicObj::SyncNode()
{
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // A node not drawn this frame holds back the base's sync as well as the body's. With no node
    // at all the test is passed over and the base still syncs.
    if (node && node->m_drawnFrame != CurrentFrame())
        return;
    PhysicObj::SyncNode();
    // In ODE a space is itself a geom, hence the cast. When the object's own space is disabled the
    // body's node is not synced, though the base part already was.
    if (m_isSpaceOwner && m_space && !dGeomIsEnabled(reinterpret_cast<dGeomID>(m_space)))
        return;
    if (m_physicBody)
        m_physicBody->SyncNode();
}

void SimplePhysicObj::PostLoadStep1()
{
    PhysicObj::PostLoadStep1();
    // A virtual call, so a subclass's SetupBody runs here, unlike in the constructor.
    SetupBody();
}

void SimplePhysicObj::PostLoadStep2()
{
    LinkToCells();
    if (m_physicBody)
        m_physicBody->RunPostLoadStep2();
    // Looks idle but is not: the setter hands the stored skin to the body, after the body's own
    // second step.
    SetSkin(m_skin);
    // SetScale compares the stored scale with the node's, so a saved 2 on a node at 1 doubles the
    // primitives, and equal scales change nothing.
    SetScale(m_scale, false);
}

CVector SimplePhysicObj::GetNodePosition()
{
    return m_physicBody ? m_physicBody->GetModelOrigin() : PhysicObj::GetNodePosition();
}

void SimplePhysicObj::DisableCollision(bool alsoMark)
{
    PhysicObj::DisableCollision(alsoMark);
    // With a space of its own the object leaves its geoms to the base call; inside another's space
    // it switches them itself. EnableCollision mirrors this condition, and the two must stay
    // alike.
    if (!m_isSpaceOwner && m_physicBody)
        m_physicBody->DisableGeoms();
}

void SimplePhysicObj::EnableCollision(bool alsoMark)
{
    PhysicObj::EnableCollision(alsoMark);
    if (!m_isSpaceOwner && m_physicBody)
        m_physicBody->EnableGeoms();
}

void SimplePhysicObj::LinkToCells()
{
    if (m_physicBody)
        m_physicBody->LinkGeomsToCells();
}

void SimplePhysicObj::UnlinkFromCells()
{
    if (m_physicBody)
        m_physicBody->UnlinkGeomsFromCells();
}

void SimplePhysicObj::RefreshCellLinks()
{
    if (m_physicBody)
        m_physicBody->RelinkGeomsToCells();
}

void SimplePhysicObj::SetSpace(dSpaceID space)
{
    // The geoms change over first, while m_space still names the old space.
    if (m_physicBody)
        m_physicBody->AddGeomsToSpace(space);
    PhysicObj::SetSpace(space);
}

void SimplePhysicObj::SetSkin(int skin)
{
    // Stored even when there is no body, so PostLoadStep2 has a value to apply.
    m_skin = skin;
    if (m_physicBody)
        m_physicBody->SetNodeIntProperty(skin);
}

bool SimplePhysicObj::IsVisible()
{
    SgAnimatedModelNode* node = m_physicBody ? m_physicBody->GetNode() : nullptr;
    // A missing node means not visible, whereas SyncNode does not take it as a reason to stop.
    return node && node->m_drawnFrame == CurrentFrame();
}

void SimplePhysicObj::SetNodeAction(int action, bool force)
{
    if (m_physicBody)
        m_physicBody->SetAnimAction(action, force);
}

void SimplePhysicObj::SetNextForAnimation(int action, int nextAction)
{
    // The object keeps no copy of the request: without a body it is dropped, unlike a skin, which
    // SetSkin remembers.
    if (m_physicBody)
        m_physicBody->SetNextAnimation(action, nextAction);
}
