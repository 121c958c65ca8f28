// DecisionMatrix: the twelve script methods a matrix file builds with.
//
// Lua raises with longjmp: every stub reads its arguments (plain texts)
// before it calls the builder, which makes its own strings and returns
// before anything is pushed.
#include "Server/Ai/DecisionMatrix.h"

#include "script/ScriptContext.h"

namespace {

// Argument 0 is the object the script method was called on, asked for under its class name. The
// stubs below test the result before using it, so a null turns the call into a no-op that still
// returns true.
DecisionMatrix* Self(IScriptContext& context)
{
    return static_cast<DecisionMatrix*>(context.GetObject(0, "DecisionMatrix"));
}

// One member pointer type per number of texts. As template parameter types they also check the
// table at the end of the file: an operation whose parameters do not match its stub fails to
// compile.
typedef void (DecisionMatrix::*NoText)();
typedef void (DecisionMatrix::*OneText)(const char*);
typedef void (DecisionMatrix::*TwoTexts)(const char*, const char*);
typedef void (DecisionMatrix::*ThreeTexts)(const char*, const char*, const char*);

// The operation is a template argument, not a run-time value, so each instance is an ordinary
// function with the plain context signature that a binding can store.
template <NoText Operation>
bool ScriptNoText(IScriptContext& context)
{
    if (DecisionMatrix* self = Self(context))
        (self->*Operation)();
    return true;
}

// The text is fetched before self is tested, so the argument is read in the same way whether or
// not there is a matrix.
template <OneText Operation>
bool ScriptOneText(IScriptContext& context)
{
    DecisionMatrix* self = Self(context);
    const char* a = context.GetString(1);
    if (self)
        (self->*Operation)(a);
    return true;
}

// Texts are passed on by position: for AddState, script argument 1 becomes the state name and
// argument 2 the function name. Swapping the two reads would still compile, since both are plain
// texts.
template <TwoTexts Operation>
bool ScriptTwoTexts(IScriptContext& context)
{
    DecisionMatrix* self = Self(context);
    const char* a = context.GetString(1);
    const char* b = context.GetString(2);
    if (self)
        (self->*Operation)(a, b);
    return true;
}

// Serves AddSignal, SetRetValueInterpretation and AddCommand. For AddCommand the three positions
// are state, signal and new state.
template <ThreeTexts Operation>
bool ScriptThreeTexts(IScriptContext& context)
{
    DecisionMatrix* self = Self(context);
    const char* a = context.GetString(1);
    const char* b = context.GetString(2);
    const char* c = context.GetString(3);
    if (self)
        (self->*Operation)(a, b, c);
    return true;
}

// Written by hand because its second argument is an object, which none of the text-only templates
// can read.
bool ScriptAddSublevel(IScriptContext& context)
{
    DecisionMatrix* self = Self(context);
    const char* state = context.GetString(1);
    // Any object passes the glue; the builder itself takes only a matrix.
    Object* sublevel = context.GetObject(2, "Object");
    if (self)
        self->AddSublevel(state, sublevel);
    return true;
}

const char* const kSignalArguments = "string signalName, string externSignalName, string functionName";

}  // namespace

// Each entry joins a script name to a stub instance and its return and argument texts. The array
// carries no count, so the default-constructed entry closes it and new methods must go before that
// one. Pick the stub by the number of texts the builder operation takes.
const ScriptMethodBinding DecisionMatrix::s_scriptMethods[] = {
    ScriptMethodBinding("AddSignal", ScriptThreeTexts<&DecisionMatrix::AddSignal>, "void", kSignalArguments, ""),
    ScriptMethodBinding("AddState", ScriptTwoTexts<&DecisionMatrix::AddState>, "void",
                        "string stateName, string functionName", ""),
    ScriptMethodBinding("SetRetValueInterpretation", ScriptThreeTexts<&DecisionMatrix::SetRetValueInterpretation>,
                        "void", kSignalArguments, ""),
    ScriptMethodBinding("SetDefaultState", ScriptOneText<&DecisionMatrix::SetDefaultState>, "void",
                        "string stateName", ""),
    ScriptMethodBinding("AddDefaultStateParam", ScriptOneText<&DecisionMatrix::AddDefaultStateParam>, "void",
                        "string functionName", ""),
    ScriptMethodBinding("SetExitState", ScriptOneText<&DecisionMatrix::SetExitState>, "void", "string stateName", ""),
    ScriptMethodBinding("FitMatrix", ScriptNoText<&DecisionMatrix::FitMatrix>, "void", "", ""),
    ScriptMethodBinding("SetSaveStackFlag", ScriptTwoTexts<&DecisionMatrix::SetSaveStackFlag>, "void",
                        "string stateName, string signalName", ""),
    ScriptMethodBinding("ClearTemporaryParams", ScriptNoText<&DecisionMatrix::ClearTemporaryParams>, "void", "", ""),
    ScriptMethodBinding("AddTemporaryParam", ScriptOneText<&DecisionMatrix::AddTemporaryParam>, "void",
                        "string functionName", ""),
    ScriptMethodBinding("AddCommand", ScriptThreeTexts<&DecisionMatrix::AddCommand>, "void",
                        "string stateName, string signalName, string newStateName", ""),
    ScriptMethodBinding("AddSublevel", ScriptAddSublevel, "void", "string stateName, object subDecisionMatrix", ""),
    ScriptMethodBinding(),
};
