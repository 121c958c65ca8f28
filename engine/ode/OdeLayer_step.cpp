// The world step: idle counting, the island walk with its two log lines,
// ODE's standard stepper, then the engine's body step over every body the
// stepper moved.
//
// ODE integrates positions inside its stepper, from velocities the engine
// has not yet sanitised; the layer therefore saves each stepped body's
// placement first and afterwards advances it again from the saved one with
// the sanitised, damped velocities (ODE's own formula for the body's rotation
// mode). Non-finite velocities are zeroed before the stepper sees them (its
// quaternion normalisation would stop the program) and given their reset
// value after it.
#include "core/KernelAlloc.h"
#include "core/Log.h"
#include "ode/OdeLayerRecords.h"

#include <cmath>

namespace OdeLayer {

namespace {

const char kUtilSource[] = "engine\\ode\\sources\\util";
const char kStepSource[] = "engine\\ode\\sources\\step";
const dReal kSpeedLimit = 1000;
const double kHugeBlockBytes = 2000000;

// The largest island joint count logged so far, shared by every world.
int g_maxJointCount = 20;

void LogAt(const char* source, int line, const CStr& text)
{
    if (g_Kernel && g_Kernel->m_Log)
        g_Kernel->m_Log->WriteAt(source, line, text, LOG_LEVEL_INFO);
}

bool IsBadSpeed(dReal v)
{
    return !std::isfinite(v) || std::fabs(v) > kSpeedLimit;
}

bool IsBodyIdle(const BodyRecord* b)
{
    const dReal* lv = ::dBodyGetLinearVel(b->body);
    const dReal* av = ::dBodyGetAngularVel(b->body);
    const dReal l2 = lv[0] * lv[0] + lv[1] * lv[1] + lv[2] * lv[2];
    const dReal a2 = av[0] * av[0] + av[1] * av[1] + av[2] * av[2];
    return !(l2 > b->idle.linearThreshold2) && !(a2 > b->idle.angularThreshold2);
}

void RunIdlePass(WorldRecord* w, dReal h)
{
    // The next body is taken before the examined one may leave the list.
    BodyRecord* next = nullptr;
    for (BodyRecord* b = w->heads[LIST_ENABLED]; b; b = next)
    {
        next = b->next;
        if (!b->body)
            continue;  // destroyed by an earlier body's notice
        if (!b->idle.flag)
            continue;
        if (IsBodyIdle(b))
        {
            --b->stepsLeft;
            b->timeLeft -= h;
        }
        else
            RestartIdleCounters(b);
        if (b->stepsLeft < 0 && b->timeLeft < 0)
            SetBodyEnabled(b, false);
    }
}

// Whether ODE's island walk follows the joint: enabled, and moving at least
// one dynamic body.
bool IsJointActive(dJointID j)
{
    if (!::dJointIsEnabled(j))
        return false;
    for (int i = 0; i < 2; ++i)
    {
        dBodyID b = ::dJointGetBody(j, i);
        if (b && !::dBodyIsKinematic(b))
            return true;
    }
    return false;
}

// One row for a limit or a motor on the axis, as the stepper adds it.
int LimitMotorRows(dReal low, dReal high, dReal fmax)
{
    return fmax > 0 || low > -dInfinity || high < dInfinity ? 1 : 0;
}

template <class Get>
int AxisRows(dJointID j, Get get, int group)
{
    return LimitMotorRows(get(j, dParamLoStop + group), get(j, dParamHiStop + group), get(j, dParamFMax + group));
}

// Estimated constraint rows of one joint from its type and the limits and
// motors its parameters show.
int ConstraintRows(dJointID j)
{
    switch (::dJointGetType(j))
    {
    case dJointTypeBall: return 3;
    case dJointTypeHinge: return 5 + AxisRows(j, ::dJointGetHingeParam, 0);
    case dJointTypeSlider: return 5 + AxisRows(j, ::dJointGetSliderParam, 0);
    case dJointTypeContact: return 3;
    case dJointTypeUniversal:
        return 4 + AxisRows(j, ::dJointGetUniversalParam, 0) + AxisRows(j, ::dJointGetUniversalParam, dParamGroup2);
    case dJointTypeHinge2:
        return 4 + AxisRows(j, ::dJointGetHinge2Param, 0) + AxisRows(j, ::dJointGetHinge2Param, dParamGroup2);
    case dJointTypeFixed: return 6;
    case dJointTypeNull: return 0;
    case dJointTypeAMotor:
    {
        int rows = 0;
        for (int axis = 0; axis < ::dJointGetAMotorNumAxes(j); ++axis)
            rows += AxisRows(j, ::dJointGetAMotorParam, axis * dParamGroup);
        return rows;
    }
    case dJointTypeLMotor:
    {
        int rows = 0;
        for (int axis = 0; axis < ::dJointGetLMotorNumAxes(j); ++axis)
            rows += AxisRows(j, ::dJointGetLMotorParam, axis * dParamGroup);
        return rows;
    }
    case dJointTypePlane2D: return 3;
    case dJointTypePR: return 4 + AxisRows(j, ::dJointGetPRParam, 0);
    case dJointTypePU: return 3 + AxisRows(j, ::dJointGetPUParam, 0);
    case dJointTypePiston: return 4 + AxisRows(j, ::dJointGetPistonParam, 0);
    case dJointTypeDBall: return 1;
    case dJointTypeDHinge: return 4;
    case dJointTypeTransmission: return 1;
    default: return 6;
    }
}

void CheckIslandSize(const RecordVector<dJointID>& joints, size_t first)
{
    const int count = int(joints.size() - first);
    if (count > g_maxJointCount)
    {
        g_maxJointCount = count;
        LogAt(kUtilSource, __LINE__, CStr("Maximum joint count reached: ") + CStr(count));
    }
    // Six rows is the most a joint brings; below that nothing can pass.
    if ((count * 6.0 + 3) * count * 6.0 * 4 <= kHugeBlockBytes)
        return;
    long long rows = 0;
    for (size_t i = first; i < joints.size(); ++i)
        rows += ConstraintRows(joints[i]);
    const long long padded = rows > 1 ? (rows + 3) / 4 * 4 : rows;
    const long long bytes = padded * rows * 4;
    if (bytes > kHugeBlockBytes)
        LogAt(kStepSource, __LINE__, StrFormat("Huge block allocated: %lld", bytes));
}

void SaveBodyState(BodyRecord* b)
{
    const dReal* p = ::dBodyGetPosition(b->body);
    const dReal* q = ::dBodyGetQuaternion(b->body);
    const dReal* lv = ::dBodyGetLinearVel(b->body);
    const dReal* av = ::dBodyGetAngularVel(b->body);
    unsigned bad = 0;
    dVector3 l, a;
    for (int i = 0; i < 3; ++i)
    {
        b->savedPosition[i] = p[i];
        b->savedLinear[i] = l[i] = lv[i];
        b->savedAngular[i] = a[i] = av[i];
        if (!std::isfinite(l[i]))
        {
            bad |= 1u << i;
            l[i] = 0;
        }
        if (!std::isfinite(a[i]))
        {
            bad |= 8u << i;
            a[i] = 0;
        }
    }
    for (int i = 0; i < 4; ++i)
        b->savedQuaternion[i] = q[i];
    b->badComponents = bad;
    if (bad)
    {
        ::dBodySetLinearVel(b->body, l[0], l[1], l[2]);
        ::dBodySetAngularVel(b->body, a[0], a[1], a[2]);
    }
}

// One island from an enabled body, as ODE forms it: every body and joint
// reached through active joints, disabled and parked bodies included.
void WalkIsland(WorldRecord* w, BodyRecord* root)
{
    const size_t firstJoint = w->islandJoints.size();
    root->tag = w->stepTag;
    w->stack.clear();
    w->stack.push_back(root);
    while (!w->stack.empty())
    {
        BodyRecord* b = w->stack.back();
        w->stack.pop_back();
        b->done = w->stepTag;
        w->stepped.push_back(b);
        const int n = ::dBodyGetNumJoints(b->body);
        for (int i = 0; i < n; ++i)
        {
            dJointID j = ::dBodyGetJoint(b->body, i);
            if (!IsJointActive(j))
                continue;
            dBodyID other = OtherBody(j, b->body);
            BodyRecord* o = other ? FindBody(other) : nullptr;
            // A joint between two bodies was counted from the one taken first.
            if (o && o->done == w->stepTag)
                continue;
            w->islandJoints.push_back(j);
            if (o && o->tag != w->stepTag)
            {
                o->tag = w->stepTag;
                w->stack.push_back(o);
            }
        }
    }
    CheckIslandSize(w->islandJoints, firstJoint);
}

void FormIslands(WorldRecord* w)
{
    ++w->stepTag;
    w->stepped.clear();
    w->islandJoints.clear();
    for (BodyRecord* b = w->heads[LIST_ENABLED]; b; b = b->next)
    {
        if (b->tag != w->stepTag)
            WalkIsland(w, b);
    }
}

dReal Sinc(dReal x)
{
    // ODE's own: a two-term series near zero, exact to the last bit there.
    if (dFabs(x) < 1.0e-4)
        return REAL(1.0) - x * x * REAL(0.166666666666666666667);
    return dSin(x) / x;
}

// ODE's orientation update for the body's rotation mode, from q and w.
void AdvanceOrientation(dBodyID body, const dReal* w, dReal h, dQuaternion q)
{
    if (!::dBodyGetFiniteRotationMode(body))
    {
        dReal dq[4];
        dDQfromW(dq, w, q);
        for (int j = 0; j < 4; ++j)
            q[j] += h * dq[j];
        return;
    }
    dVector3 axis;
    ::dBodyGetFiniteRotationAxis(body, axis);
    const bool split = axis[0] != 0 || axis[1] != 0 || axis[2] != 0;
    dVector3 frv = {w[0], w[1], w[2], 0};
    dVector3 irv = {0, 0, 0, 0};
    dReal k = 0;
    if (split)
    {
        k = axis[0] * w[0] + axis[1] * w[1] + axis[2] * w[2];
        for (int j = 0; j < 3; ++j)
        {
            frv[j] = axis[j] * k;
            irv[j] = w[j] - frv[j];
        }
    }
    else
        k = dSqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    // As in ODE, the half step carries on into the infinitesimal part.
    h *= REAL(0.5);
    const dReal theta = k * h;
    const dReal s = Sinc(theta) * h;
    dQuaternion r = {dCos(theta), frv[0] * s, frv[1] * s, frv[2] * s};
    dQuaternion turned;
    dQMultiply0(turned, r, q);
    for (int j = 0; j < 4; ++j)
        q[j] = turned[j];
    if (split)
    {
        dReal dq[4];
        dDQfromW(dq, irv, q);
        for (int j = 0; j < 4; ++j)
            q[j] += h * dq[j];
    }
}

void SanitiseVelocity(dReal* v, unsigned badBits, const dReal reset[3], bool damp, dReal factor)
{
    for (int i = 0; i < 3; ++i)
    {
        if ((badBits >> i & 1) || IsBadSpeed(v[i]))
            v[i] = reset[i];
        if (damp)
            v[i] *= factor;
    }
}

// Marks the world's step as running: a body destroyed from one of its
// callbacks keeps its record, without its body, until the outermost step
// is done with it.
class StepInProgress
{
public:
    explicit StepInProgress(WorldRecord& w) : m_world(w) { ++m_world.stepping; }
    ~StepInProgress()
    {
        if (--m_world.stepping > 0)
            return;
        for (BodyRecord* record : m_world.retired)
            delete record;
        m_world.retired.clear();
    }
    StepInProgress(const StepInProgress&) = delete;
    StepInProgress& operator=(const StepInProgress&) = delete;

private:
    WorldRecord& m_world;
};

// The engine's body step after ODE's stepper moved the body.
void StepBody(BodyRecord* b, dReal h)
{
    static const dReal kLinearReset[3] = {0, 0.1, 0};
    static const dReal kAngularReset[3] = {0, 0, 0};
    dBodyID body = b->body;
    const dReal* lv = ::dBodyGetLinearVel(body);
    const dReal* av = ::dBodyGetAngularVel(body);
    dVector3 l = {lv[0], lv[1], lv[2], 0};
    dVector3 a = {av[0], av[1], av[2], 0};
    SanitiseVelocity(l, b->badComponents, kLinearReset, b->dampingFlag, 1 - b->linearDamping * h);
    SanitiseVelocity(a, b->badComponents >> 3, kAngularReset, b->dampingFlag, 1 - b->angularDamping * h);
    dQuaternion q = {b->savedQuaternion[0], b->savedQuaternion[1], b->savedQuaternion[2], b->savedQuaternion[3]};
    AdvanceOrientation(body, a, h, q);
    ::dBodySetLinearVel(body, l[0], l[1], l[2]);
    ::dBodySetAngularVel(body, a[0], a[1], a[2]);
    ::dBodySetPosition(body, b->savedPosition[0] + l[0] * h, b->savedPosition[1] + l[1] * h,
                       b->savedPosition[2] + l[2] * h);
    // Normalises and rebuilds the rotation matrix, as the stepper does.
    ::dBodySetQuaternion(body, q);
    CallBodyGeomsMoved(body);
}

// A parked body an island reached goes back to where it was.
void Repark(BodyRecord* b)
{
    dBodyID body = b->body;
    ::dBodySetPosition(body, b->savedPosition[0], b->savedPosition[1], b->savedPosition[2]);
    ::dBodySetQuaternion(body, b->savedQuaternion);
    ::dBodySetLinearVel(body, b->savedLinear[0], b->savedLinear[1], b->savedLinear[2]);
    ::dBodySetAngularVel(body, b->savedAngular[0], b->savedAngular[1], b->savedAngular[2]);
    ::dBodyDisable(body);
}

int Step(dWorldID world, dReal h)
{
    WorldRecord* w = FindWorld(world);
    if (!w)
        return ::dWorldStep(world, h);
    if (!w->heads[LIST_ENABLED] && !w->heads[LIST_DISABLED] && !w->heads[LIST_PARKED])
        return 1;
    StepInProgress stepping(*w);
    RunIdlePass(w, h);
    FormIslands(w);
    for (BodyRecord* b : w->stepped)
        SaveBodyState(b);
    const int result = ::dWorldStep(world, h);
    for (BodyRecord* b : w->stepped)
    {
        if (!b->body)
            continue;  // destroyed by an earlier body's callbacks
        if (b->disabled && !::dBodyIsEnabled(b->body))
            continue;  // left asleep by the stepper
        if (b->list == LIST_PARKED)
            Repark(b);
        else
        {
            StepBody(b, h);
            // Woken through its island: counters, list and notice (unless
            // its own callbacks destroyed it).
            if (b->body && b->disabled)
                SetBodyEnabled(b, true);
        }
    }
    return result;
}

}  // namespace

int dWorldStep(dWorldID world, dReal h)
{
    return Step(world, h);
}

int dWorldQuickStep(dWorldID world, dReal h)
{
    // Islands always go through the standard stepper.
    return Step(world, h);
}

}  // namespace OdeLayer
