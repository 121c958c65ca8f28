#pragma once
// ConsoleVar: one named, typed engine setting with a text form and a default.
//
// The variable keeps its value twice: as a 32-bit value read by type
// (integer, float, boolean in the lowest byte, colour 0xAARRGGBB) and as the
// text the console prints and the configuration file stores. The set
// operations keep the two in step and never fail: a text that holds no
// number gives 0 and the text "\" \"", an unknown boolean word gives false.
// A read-only variable changes only through a forced set (start-up, the
// configuration file, the application's display-mode switch). The default is
// the first text the variable ever received and never changes afterwards.
//
// Readers take the value at the moment of use through the inline getters, so
// a change acts at once. Records are owned by whoever declares them (the
// client holds the engine's 274); the console only points at them.

#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <cstring>

class ConsoleVarValidator;

enum ConsoleVarType
{
    CVAR_INT = 1,
    CVAR_FLOAT = 2,
    CVAR_BOOL = 3,
    CVAR_STRING = 4,
    CVAR_COLOR = 5,
};

enum ConsoleVarFlags
{
    CVAR_NORMAL = 1,    // carried by every variable that is not read-only
    CVAR_READONLY = 2,  // only forced sets change the variable
};

class ConsoleVar
{
public:
    KERNEL_ALLOCATED

    ConsoleVar();
    // An empty record followed by Init.
    ConsoleVar(const char* name, const char* defaultText, int type, int flags);
    ~ConsoleVar();
    ConsoleVar(const ConsoleVar&) = delete;
    ConsoleVar& operator=(const ConsoleVar&) = delete;

    // Stores the name, type and flags, then sets the value from the default
    // text, forced, so read-only variables get their defaults too.
    void Init(const char* name, const char* defaultText, int type, int flags);

    // Sets the value from text by the variable's type; an unforced set of a
    // read-only variable changes nothing. A null text counts as empty.
    void SetFromString(const char* text, bool force);
    void SetInt(int value, bool force);
    // Two decimals ("%.2f"): smaller fractions are lost.
    void SetFloat(float value, bool force);
    void SetBool(bool value, bool force);

    int GetInt() const { return static_cast<int>(m_value); }
    float GetFloat() const
    {
        if (m_type != CVAR_FLOAT)
            return static_cast<float>(GetInt());
        float f;
        memcpy(&f, &m_value, sizeof f);
        return f;
    }
    bool GetBool() const { return m_type == CVAR_BOOL ? (m_value & 0xFF) != 0 : GetInt() > 0; }
    uint32_t GetColor() const { return m_value; }
    const CStr& GetText() const { return m_text; }

    const CStr& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    int GetFlags() const { return m_flags; }
    bool IsReadOnly() const { return (m_flags & CVAR_READONLY) != 0; }
    // The default text; null until the first set.
    const char* GetDefault() const { return m_default; }
    // Replaces the default (the console fills an empty one on a change).
    void SetDefault(const char* text);

    CStr m_name;
    int m_type = 0;
    int m_flags = 0;
    uint32_t m_value = 0;
    CStr m_text;
    char* m_default = nullptr;
    ConsoleVarValidator* m_validator = nullptr;

private:
    void SetFloatValue(float f) { memcpy(&m_value, &f, sizeof f); }
    void SetBoolValue(bool b) { m_value = (m_value & ~0xFFu) | (b ? 1u : 0u); }
};

// Up to four decimal numbers "%d %d %d %d" as red, green, blue and alpha
// over the components of defaultColor (0xAARRGGBB); each clamped to 0..255.
// A null text answers the default.
uint32_t ParseColorString(const char* text, uint32_t defaultColor);
