// Vehicle: its value, the AI record and its functions, visibility and
// headlights, the node position and velocity, the periodic check, the
// weighted push, the burnt look of a part and the small accessors.
#include "Server/Objects/Vehicle.h"

#include "Server/Objects/Basket.h"
#include "Server/Objects/Cabin.h"
#include "Server/Objects/ObjectHelpers.h"
#include "Server/Objects/PhysicBodies/PhysicBody.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/MatrixTransform.h"
#include "core/Random.h"
#include "models/AnimatedModel.h"
#include "scene/SgNode.h"

namespace {

// The sound-source word that plays or stops a headlight node's effect.
const int kHeadlightOnProperty = 9733;

const float kGravity = 9.81f;

}  // namespace

int Vehicle::GetSchwarz()
{
    Durability armour;
    armour.m_value = GetArmourDurability();
    armour.m_max = GetArmourMaxDurability();
    // Values are whole; the nearest keeps 0.7 x 250 from falling to 174.
    return NearestInt(float(ComplexPhysicObj::GetSchwarzFor(nullptr)) * armour.GetRatio());
}

void Vehicle::SetVisibility(bool visible)
{
    if (visible != m_hidden)
        return;
    // The object's show and hide are its updating switches.
    if (m_hidden)
        EnableUpdating();
    else
        DisableUpdating();
    m_hidden = !visible;
}

void Vehicle::SetHeadlights(bool on)
{
    const int32_t word = on ? 1 : 0;
    for (SgNode* node : m_headlightNodes)
        if (node)
            node->SetPropertyRaw(kHeadlightOnProperty, &word);
}

CVector Vehicle::GetNodePosition()
{
    CMatrix turn;
    turn.SetFromQuaternionAndPosition(GetRotation(), CVector(0, 0, 0));
    const CVector up = TransformDirection(CVector(0, 1, 0), turn);
    return GetBodyPosition() + up * (m_size.y * 0.4f);
}

float Vehicle::GetRandomCheckInterval() const
{
    const float drawn = float(EngineRand()) * 0.00003051851f;
    return IsUpdatingByODE() ? drawn * 0.1f : drawn * 0.3f + 0.2f;
}

void Vehicle::ApplyWeightScaledPush(const CVector& force, const CVector& turn)
{
    const float weight = GetTotalMass() * kGravity;
    AddForce(force * (weight * 0.8333333f));
    AddBodyVector(turn * (weight * 4.0f));
}

void Vehicle::PlayPartDeathActions(PhysicBody* part)
{
    if (!part)
        return;
    part->SetEffectAction(RandomIntDiv(2) == 0 ? 9 : 8);
    part->SetAnimAction(0, true);
    part->SetAnimAction(8, true);
}

float Vehicle::GetRadius() const
{
    AssertFailed("obsolete", __FILE__, __LINE__);
    return m_size.Length() * 0.35f;
}

int Vehicle::GetSkinFromModel(int skin)
{
    if (!m_isPlayerVehicle && !IsThePlayers())
    {
        // Another vehicle shows what its cabin's model has loaded on this
        // map: a stored skin it has not loaded falls to its lowest loaded.
        Cabin* cabin = GetOwnCabin();
        const AnimatedModel* model = cabin ? cabin->GetModel() : nullptr;
        if (model && !model->m_loadAllSkins && !model->m_skinsToLoad.empty() && !model->m_skinsToLoad.count(skin))
            return *model->m_skinsToLoad.begin();
        return skin;
    }
    ForEachPart([skin](VehiclePart* part) {
        if (!part->GetNode())
            return;
        if (AnimatedModel* model = part->GetModel())
            model->LoadSkin(skin);
    });
    return skin;
}

void Vehicle::ApplyNodeStates()
{
    const SequenceList states{m_nodeStates[0], m_nodeStates[1]};
    for (PhysicBody* part : {static_cast<PhysicBody*>(GetOwnBasket()), static_cast<PhysicBody*>(GetOwnCabin())})
        if (part)
        {
            part->SetNodeFlags(states);
            part->SetEffectAction(m_nodeStates[0]);
        }
}

// ---- AI functions

AIParam Vehicle::AIOnDefend(Obj* /*owner*/)
{
    return AIParam();
}

AIParam Vehicle::AIOnAttack(Obj* /*owner*/)
{
    return AIParam();
}

AIParam Vehicle::AIOnMove(Obj* /*owner*/)
{
    return AIParam();
}

AIParam Vehicle::AIOnDead(Obj* /*owner*/)
{
    return AIParam();
}
