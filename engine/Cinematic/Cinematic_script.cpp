// The player's script methods. Each stub reads all its arguments before it
// builds a string or calls the player, because a bad argument raises a Lua
// error that unwinds past C++ destructors.
#include "Cinematic/Cinematic.h"

#include "core/CMatrix.h"
#include "core/Log.h"
#include "script/ScriptContext.h"
#include "script/funcStack.h"

namespace {

// Asks for argument 0 by class name. The stubs built on this test the result for null, so a call
// without a player does nothing or answers false or empty text.
Cinematic* Self(IScriptContext& context)
{
    return static_cast<Cinematic*>(context.GetObject(0, "Cinematic"));
}

bool ScriptStartCinematic(IScriptContext& context)
{
    // The answer of StartCinematic is dropped, so a script is not told that the queue was empty.
    if (Cinematic* self = Self(context))
        self->StartCinematic();
    return true;
}

bool ScriptPlay(IScriptContext& context)
{
    Cinematic* self = Self(context);
    float playTime = context.GetFloat(1);
    // This only queues a copy of the current item; the camera takes it up after StartCinematic,
    // and changes a script makes to the item in between do not reach the queued copy.
    if (self)
        self->Play(playTime);
    return true;
}

bool ScriptPlayFromPoint(IScriptContext& context)
{
    Cinematic* self = Self(context);
    float playTime = context.GetFloat(1);
    int pointNumber = context.GetInt(2);
    if (!self)
        return true;
    // Entry 0 is the start handle, never a place to start playing from.
    if (pointNumber < 1)
    {
        // A number such as 0 or -2 ends here with the queue and the current item untouched; 1
        // passes and does the same as Play.
        KLOG(LOG_LEVEL_INFO, CStr("Error: Cinematic:PlayFromPoint - PointNumber must be 1 or more, got ") +
                                 CStr(pointNumber));
        return true;
    }
    self->PlayFromPoint(playTime, pointNumber);
    return true;
}

bool ScriptStop(IScriptContext& context)
{
    if (Cinematic* self = Self(context))
        self->Stop();
    return true;
}

bool ScriptInPlay(IScriptContext& context)
{
    Cinematic* self = Self(context);
    // True for a path (state 1) and for a flight around a target (state 2); without a player the
    // script still gets a value, false.
    context.PushBool(self && self->InPlay());
    return true;
}

bool ScriptSetPath(IScriptContext& context)
{
    Cinematic* self = Self(context);
    const char* name = context.GetString(1);
    // The result is dropped: an unknown name leaves the current path without points or name, and
    // the script is not told.
    if (self)
        self->SetPath(CStr(name));
    return true;
}

bool ScriptLoadDefaults(IScriptContext& context)
{
    // This also empties the queue and replaces the current item, so a script must call it before
    // its other setters, or their settings are lost.
    if (Cinematic* self = Self(context))
        self->LoadDefaults();
    return true;
}

bool ScriptSetAim(IScriptContext& context)
{
    Cinematic* self = Self(context);
    CVector point = context.GetVector(1);
    // SetAim also drops the aim object, so order matters: SetAim and then SetAimToID follows the
    // object and keeps the point as fallback, while the reverse order leaves just the point.
    if (self)
        self->SetAim(point);
    return true;
}

// The id and boolean setters share one shape each.
template <void (Cinematic::*Setter)(int)>
bool ScriptSetId(IScriptContext& context)
{
    Cinematic* self = Self(context);
    // The id goes on unchecked: -1 means no object, and a stale id is dealt with when the player
    // resolves it.
    int id = context.GetInt(1);
    if (self)
        (self->*Setter)(id);
    return true;
}

// A second template is needed because the setter's type is part of the parameter: a setter taking
// bool does not match one taking int. Each table row instantiates its own function, so another
// flag needs just a row.
template <void (Cinematic::*Setter)(bool)>
bool ScriptSetFlag(IScriptContext& context)
{
    Cinematic* self = Self(context);
    bool on = context.GetBool(1);
    if (self)
        (self->*Setter)(on);
    return true;
}

bool ScriptSetFolder(IScriptContext& context)
{
    Cinematic* self = Self(context);
    const char* folder = context.GetString(1);
    if (self)
        self->SetFolder(CStr(folder));
    return true;
}

bool ScriptGetFolder(IScriptContext& context)
{
    Cinematic* self = Self(context);
    // The text is the normalised folder, not what the script passed: "Data\Paths" set earlier
    // comes back as "data/paths/".
    context.PushString(self ? self->GetFolder().c_str() : "");
    return true;
}

bool ScriptLoad(IScriptContext& context)
{
    Cinematic* self = Self(context);
    const char* fileName = context.GetString(1);
    // The && skips Load when there is no player, so false covers that case as well as a file that
    // failed to load.
    bool loaded = self && self->Load(CStr(fileName));
    context.PushBool(loaded);
    return true;
}

bool ScriptFlyAround(IScriptContext& context)
{
    Cinematic* self = Self(context);
    float phi = context.GetFloat(1);
    float theta = context.GetFloat(2);
    float radius = context.GetFloat(3);
    float playTime = context.GetFloat(4);
    CVector current = context.GetVector(5);
    const char* pathName = context.GetString(6);
    // phi and theta become the azimuth and elevation steps in radians; a negative radius keeps the
    // current distance. Like Play, this queues the flight without starting it.
    if (self)
        self->FlyAround(phi, theta, radius, playTime, current, CStr(pathName));
    return true;
}

// A method of the argument stack, so that the rotation may come as the
// published angle vector (x pitch, y yaw, z roll, radians) or as a
// quaternion. The stack holds the arguments last first.
bool ScriptSetPathFromPos(Object* object, FuncStack& stack)
{
    Cinematic* self = KindCast<Cinematic>(object);
    FuncArg* args[FuncStack::kMaxArgs] = {};
    int count = stack.GetNumInArgs();
    // Filling from the back restores the written order: with three arguments the name lands in
    // args[2] first, then the angle in args[1], then the position in args[0].
    for (int i = count - 1; i >= 0; --i)
        args[i] = &stack.NextInArg();
    // The count must be tested first: with two arguments args[2] is still null, and && stops
    // before it is read. Arguments after the third are ignored.
    bool shaped = count >= 3 && args[0]->GetType() == ARGTYPE_VECTOR &&
                  (args[1]->GetType() == ARGTYPE_VECTOR || args[1]->GetType() == ARGTYPE_QUATERNION) &&
                  args[2]->GetType() == ARGTYPE_STRING;
    if (!self || !shaped)
    {
        KLOG(LOG_LEVEL_INFO, "Error: Cinematic:SetPathFromPos expects (CVector pos, CVector angle or Quaternion, "
                             "string pathName)");
        return false;
    }
    Quaternion rotation;
    if (args[1]->GetType() == ARGTYPE_QUATERNION)
    {
        rotation = args[1]->GetQuaternion();
    }
    else
    {
        CVector angle = args[1]->GetVector();
        CMatrix m;
        // The function takes yaw before pitch, hence y before x: the angle (0.1, 1.5, 0) is passed
        // as 1.5, 0.1, 0.
        MatrixFromEulerAngles(m, angle.y, angle.x, angle.z);
        rotation.FromMatrix(m);
    }
    self->SetPathFromPos(args[0]->GetVector(), rotation, CStr(args[2]->GetString()));
    // The same answer as after the error above, so it does not tell whether the path was set.
    return false;
}

}  // namespace

// Each row gives the script name, the stub, and the result, parameters and help as text. The stubs
// read their arguments by position themselves, so a changed signature must be changed in both
// places. The empty last row marks the end, since the class declares the array without a size; new
// rows go before it.
const ScriptMethodBinding Cinematic::s_scriptMethods[] = {
    {"StartCinematic", ScriptStartCinematic, "void", "", ""},
    {"Play", ScriptPlay, "void", "float playTime", ""},
    {"PlayFromPoint", ScriptPlayFromPoint, "void", "float playTime, int PointNumber", ""},
    {"Stop", ScriptStop, "void", "", ""},
    {"InPlay", ScriptInPlay, "bool", "", ""},
    {"SetPath", ScriptSetPath, "void", "const char* pathName", ""},
    {"SetPathFromPos", ScriptSetPathFromPos, "void", "CVector& pos, CVector& angle, const char* pathName", ""},
    {"LoadDefaults", ScriptLoadDefaults, "void", "", ""},
    {"SetAim", ScriptSetAim, "void", "const CVector& lookAt", ""},
    {"SetAimToID", ScriptSetId<&Cinematic::SetAimToID>, "void", "int Id", ""},
    {"SetRelativePoints", ScriptSetFlag<&Cinematic::SetRelativePoints>, "void", "bool relativePoints", ""},
    {"SetRelativeRotations", ScriptSetFlag<&Cinematic::SetRelativeRotations>, "void", "bool relativeRotations", ""},
    {"SetBaseToId", ScriptSetId<&Cinematic::SetBaseToId>, "void", "int id", ""},
    {"SetLookTo", ScriptSetFlag<&Cinematic::SetLookTo>, "void", "bool isLookTo", ""},
    {"SetWaitWhenStop", ScriptSetFlag<&Cinematic::SetWaitWhenStop>, "void", "bool wait", ""},
    {"SetLerpFromPreviousItem", ScriptSetFlag<&Cinematic::SetLerpFromPreviousItem>, "void", "bool lerp",
     "Set to true if ypu want to interpolate camera from previous cinematic"},
    {"SetFolder", ScriptSetFolder, "void", "const char* Folder", ""},
    {"GetFolder", ScriptGetFolder, "const char*", "", ""},
    {"Load", ScriptLoad, "bool", "const char* FileName", ""},
    {"FlyAround", ScriptFlyAround, "void", "float phi, float theta, float radius, float playTime, CVector curPos, const char* pathName",
     "летает по окружности"},
    {},
};
