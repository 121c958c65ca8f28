// What each operation does to each kind of property value.
#include "Server/Modifier.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Log.h"

#include <algorithm>

namespace {

// target op c, where MO_MULT and MO_DIV scale the base; false for an
// operation outside the six.
inline bool ApplyScalar(int operation, float& target, float base, float c)
{
    // With target 80, base 100 and c 0.5, MO_MULT gives 130 and MO_DIV gives 30. An unknown
    // operation leaves the target alone, and the caller does the logging.
    switch (operation)
    {
    case MO_SET: target = c; return true;
    case MO_BACK: target = base; return true;
    case MO_ADD: target += c; return true;
    case MO_SUB: target -= c; return true;
    case MO_MULT: target += c * base; return true;
    case MO_DIV: target -= c * base; return true;
    default: return false;
    }
}

bool IsNumber(AIParamType type)
{
    return type == AIPARAM_ID || type == AIPARAM_FLOAT;
}

bool NamesIds(AIParamType type)
{
    // A single AIPARAM_ID is not in this group, so the two prototype operations return on it
    // without changing their target.
    return type == AIPARAM_STRING || type == AIPARAM_ID_LIST || type == AIPARAM_STRING_LIST;
}

void Report(const CStr& line)
{
    KLOG(LOG_LEVEL_INFO, line);
}

// The log lines are built out of line, so that a float property's every
// application, which runs each frame for timers and health, carries no text
// temporaries.
[[gnu::cold, gnu::noinline]] void ReportLine(const CStr& start, const char* rest)
{
    Report(start + rest);
}

}  // namespace

void Modifier::ApplyToFloat(float& target, float base) const
{
    AIParamType type = m_value.GetType();
    if (type == AIPARAM_VECTOR)
    {
        ReportLine(Incorrect(), ". Couldn't apply CVector to float property");
        return;
    }
    // The operand's kind is checked before the operation, so even MO_BACK, which ignores the
    // operand's value, does nothing for a kind not accepted here.
    if (!IsNumber(type) && type != AIPARAM_STRING && type != AIPARAM_RANGE)
        return;
    // A range operand draws a fresh number at every application.
    float c = type == AIPARAM_FLOAT   ? m_value.GetFloat()
              : type == AIPARAM_RANGE ? m_value.GetRange().GetRandom()
                                      : m_value.AsFloat();
    if (!ApplyScalar(m_operation, target, base, c))
        ReportLine(IncorrectOperation(), "");
}

void Modifier::ApplyToVector(CVector& target, const CVector& base) const
{
    AIParamType type = m_value.GetType();
    if (type == AIPARAM_VECTOR || type == AIPARAM_STRING)
    {
        CVector v = m_value.GetVector();
        switch (m_operation)
        {
        case MO_SET: target = v; break;
        case MO_BACK: target = base; break;
        case MO_ADD: target = target + v; break;
        case MO_SUB: target = target - v; break;
        // There is no product of two vectors here; scaling takes a number or a range as the
        // operand.
        case MO_MULT:
        case MO_DIV: Report(IncorrectOperation() + ". Couldn't CVector mult or div by CVector"); break;
        default: Report(IncorrectOperation()); break;
        }
        return;
    }
    if (!IsNumber(type) && type != AIPARAM_RANGE)
        return;
    // One factor serves all components, so a range draws once per call and the change stays
    // parallel to the base: base (1, 2, 0) with c 0.5 adds (0.5, 1, 0). The other operations are
    // refused for such operands, MO_BACK included, so going back to the base needs a vector or
    // string operand.
    float c = type == AIPARAM_RANGE ? m_value.GetRange().GetRandom() : m_value.AsFloat();
    if (m_operation == MO_MULT)
        target = target + base * c;
    else if (m_operation == MO_DIV)
        target = target - base * c;
    else
        Report(IncorrectOperation() + (type == AIPARAM_RANGE ? ". Couldn't CVector set,add or sub by random float"
                                                             : ". Couldn't CVector set,add or sub by float"));
}

void Modifier::ApplyToRange(AIParamRange& target, const AIParamRange& base) const
{
    AIParamType type = m_value.GetType();
    if (type == AIPARAM_VECTOR)
    {
        Report(Incorrect() + ". Couldn't apply CVector to Range property");
        return;
    }
    AIParamRange operand;
    // A single number acts on both ends: adding 5 to (10, 20) gives (15, 25).
    if (IsNumber(type))
        operand.first = operand.second = m_value.AsFloat();
    else if (type == AIPARAM_STRING || type == AIPARAM_RANGE)
        operand = m_value.GetVector2D();
    else
        return;
    // Checked before either end is touched, so a bad operation gives one log line and the results
    // of ApplyScalar below can be ignored.
    if (!ValidOperation())
    {
        Report(IncorrectOperation());
        return;
    }
    // Each end is scaled by its own base: MO_MULT by 0.5 with base (10, 20) adds 5 to the low end
    // and 10 to the high one.
    ApplyScalar(m_operation, target.first, base.first, operand.first);
    ApplyScalar(m_operation, target.second, base.second, operand.second);
}

bool Modifier::RefuseNumericOperand() const
{
    switch (m_value.GetType())
    {
    case AIPARAM_VECTOR: Report(Incorrect() + ". Couldn't apply CVector to Index property"); return true;
    case AIPARAM_FLOAT: Report(Incorrect() + ". Couldn't apply float to Index property"); return true;
    case AIPARAM_RANGE: Report(Incorrect() + ". Couldn't apply Range to Index property"); return true;
    // An AIPARAM_ID operand passes here; ApplyToModelIndex then looks up its text as an item name.
    default: return false;
    }
}

void Modifier::ApplyToModelIndex(int& target, int base) const
{
    if (RefuseNumericOperand())
        return;
    CStr name = m_value.ToString();
    Client* client = g_Kernel ? g_Kernel->GetClient() : nullptr;
    // -1 stands both for an unknown name and for having no kernel or client, so in either case the
    // target is kept and a line is logged.
    int model = client ? client->GetItemId(name) : -1;
    if (model == -1)
    {
        Report(Incorrect() + ". Couldn't find engine model <" + name + ">");
        return;
    }
    if (m_operation == MO_SET)
        target = model;
    else if (m_operation == MO_BACK)
    {
        // Going back applies only while the target still holds this modifier's model. With model 5
        // and base 2, a target of 5 becomes 2, but a 7 set by something else stays.
        if (target == model)
            target = base;
    }
    else
        Report(IncorrectOperation());
}

void Modifier::ApplyToPrototypeIndex(int& target, int base) const
{
    if (RefuseNumericOperand() || !NamesIds(m_value.GetType()))
        return;
    IdList ids = m_value.GetIdList();
    // Only the first id counts: a list starting with -1 is refused even if valid ids follow.
    if (ids.empty() || ids[0] == -1)
    {
        Report(Incorrect() + ". Couldn't find <" + m_value.ToString() + ">");
        return;
    }
    if (m_operation == MO_SET)
        target = ids[0];
    else if (m_operation == MO_BACK)
    {
        // As with models, a prototype set by something else in the meantime is not overwritten.
        if (target == ids[0])
            target = base;
    }
    else
        Report(IncorrectOperation());
}

void Modifier::ApplyToPrototypeIdVector(IdList& target) const
{
    if (RefuseNumericOperand() || !NamesIds(m_value.GetType()))
        return;
    IdList ids = m_value.GetIdList();
    switch (m_operation)
    {
    // Replaces the list as it comes, with any -1 or repeated ids; the filtering below applies to
    // adding and removing only.
    case MO_SET: target = ids; break;
    case MO_ADD:
        // Adding (2, -1, 3, 3) to (1, 2) gives (1, 2, 3): the search also sees ids pushed earlier
        // in this loop, so repeats within the operand go in once.
        for (int id : ids)
            if (id != -1 && std::find(target.begin(), target.end(), id) == target.end())
                target.push_back(id);
        break;
    case MO_SUB:
    // No base list is passed in, so MO_BACK takes the named ids out just as MO_SUB does. Every
    // occurrence goes, and the remaining ids keep their order.
    case MO_BACK:
        for (int id : ids)
            if (id != -1)
                target.erase(std::remove(target.begin(), target.end(), id), target.end());
        break;
    case MO_MULT:
    case MO_DIV: Report(IncorrectOperation() + ". No mult or div for PrototypeIdVector"); break;
    default: Report(IncorrectOperation()); break;
    }
}
