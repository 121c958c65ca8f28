/*
 * Keeps an ordered list of (x, z) points that scripts can extend, shorten and read. A script call
 * enters through one of the Script functions, which fetches the object and its arguments and
 * passes them to the matching method; the binding table ties the script names to these functions.
 * Indexed access goes through CheckIndex first. RegisterQueryClasses makes the class known to the
 * kernel, which has to exist by then.
 */
#include "Server/Static2DPath.h"

#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "script/ScriptContext.h"

namespace {

// Arguments are read before anything is pushed (Lua raises with longjmp).
Static2DPath* Self(IScriptContext& context)
{
    return static_cast<Static2DPath*>(context.GetObject(0, "Static2DPath"));
}

// The object is argument 0, so the script's own arguments start at 1. With a null object the call
// does nothing and still answers true.
bool ScriptPush(IScriptContext& context)
{
    Static2DPath* self = Self(context);
    const float x = context.GetFloat(1), y = context.GetFloat(2);
    if (self)
        self->Push(x, y);
    return true;
}

bool ScriptRemove(IScriptContext& context)
{
    Static2DPath* self = Self(context);
    const int index = context.GetInt(1);
    if (self)
        self->Remove(index);
    return true;
}

bool ScriptGetX(IScriptContext& context)
{
    Static2DPath* self = Self(context);
    const int index = context.GetInt(1);
    context.PushFloat(self ? self->GetX(index) : 0.0f);
    return true;
}

bool ScriptGetY(IScriptContext& context)
{
    Static2DPath* self = Self(context);
    const int index = context.GetInt(1);
    context.PushFloat(self ? self->GetY(index) : 0.0f);
    return true;
}

bool ScriptGetCount(IScriptContext& context)
{
    Static2DPath* self = Self(context);
    context.PushInt(self ? self->GetCount() : 0);
    return true;
}

}  // namespace

// The table is handed on without a count; the empty binding closes it and has to stay last.
const ScriptMethodBinding Static2DPath::s_scriptMethods[] = {
    ScriptMethodBinding("Push", ScriptPush, "void", "float x, float y", "Add point"),
    ScriptMethodBinding("Remove", ScriptRemove, "void", "int index", "Remove point"),
    ScriptMethodBinding("GetX", ScriptGetX, "float", "int index", "Get index point x coordinate"),
    ScriptMethodBinding("GetY", ScriptGetY, "float", "int index", "Get index point y coordinate"),
    ScriptMethodBinding("GetCount", ScriptGetCount, "int", "void", "Get count of points"),
    ScriptMethodBinding(),
};

IMPLEMENT_RTCLASS(Static2DPath, Object, Static2DPath::s_scriptMethods)

Object* Static2DPath::Clone()
{
    AssertFailed("0", __FILE__, __LINE__);
    return nullptr;
}

// The negative test comes first, so the unsigned cast only sees values from 0 up. With 3 points,
// index 2 passes while 3 and -1 assert.
bool Static2DPath::CheckIndex(int index) const
{
    if (index < 0)
    {
        AssertFailed("index >= 0", __FILE__, __LINE__);
        return false;
    }
    if (unsigned(index) >= m_Points.size())
    {
        AssertFailed("(uint )index < m_Points.size()", __FILE__, __LINE__);
        return false;
    }
    return true;
}

void Static2DPath::Push(float x, float y)
{
    Point point;
    point.x = x;
    point.z = y;
    m_Points.push_back(point);
}

void Static2DPath::Remove(int index)
{
    // Removing index 0 of A, B, C makes B index 0, so a loop that removes several points should
    // run from the highest index down.
    if (CheckIndex(index))
        m_Points.erase(m_Points.begin() + index);
}

float Static2DPath::GetX(int index) const
{
    // A stored coordinate may also be 0, so the answer alone does not show a bad index; compare
    // with GetCount beforehand.
    return CheckIndex(index) ? m_Points[size_t(index)].x : 0.0f;
}

float Static2DPath::GetY(int index) const
{
    return CheckIndex(index) ? m_Points[size_t(index)].z : 0.0f;
}

Static2DPath::GroundPoints Static2DPath::ToGroundPoints() const
{
    GroundPoints points;
    points.reserve(m_Points.size());
    for (const Point& p : m_Points)
        points.push_back(GetPointOnGround2D(p.x, p.z, true));
    return points;
}

void RegisterQueryClasses()
{
    if (g_Kernel && !g_Kernel->FindClass(CStr(Static2DPath::GetStaticClass()->m_name)))
        g_Kernel->RegisterClass(Static2DPath::GetStaticClass());
}
