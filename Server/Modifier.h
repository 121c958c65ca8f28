#pragma once
// Modifier: one requested change of one named property of a game object,
// as an operation and an AIParam operand, with who sent it, a time and a
// prototype id.
//
// Objects queue modifiers and apply them in their update; scripts write them
// as a short text ("+ 5", "* 0.5", a name); saved games keep them as the
// attributes of one element. The Apply operations change their target in
// place and never fail: an operand that does not fit the property is one log
// line at level 18 and the target stays as it was. MO_MULT and MO_DIV add or
// subtract a multiple of the base value the caller passes; they never
// multiply or divide the target itself.

#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

class XmlDocument;
class XmlNode;

enum ModifierOperation
{
    MO_SET = 0,   // "=": the operand
    MO_BACK = 1,  // "^": the base value
    MO_ADD = 2,   // "+": plus the operand
    MO_SUB = 3,   // "-": minus the operand
    MO_MULT = 4,  // "*": plus the operand times the base
    MO_DIV = 5,   // "/": minus the operand times the base
};

class Modifier
{
public:
    KERNEL_ALLOCATED
    typedef AIParam::IdList IdList;

    Modifier() = default;
    // Copies every field and lower-cases the property name (the form in
    // which a queue keeps it).
    Modifier(const Modifier& other);
    // Copies every field as it stands.
    Modifier& operator=(const Modifier& other) = default;

    // Stores the three; the name is lower-cased.
    void Set(const CStr& propertyName, int operation, const AIParam& value);
    // Operation and value from a script's text: a sign standing alone
    // before a blank ("+ 5") chooses the operation; otherwise the whole text
    // is the operand, added, or set when it reads as a string.
    void ParseModification(const CStr& text);

    // "TimeOut", "PropertyName", "SenderID", "MagicPrototypeId", "Operation"
    // and the value's "GAIParam_Type"/"GAIParam_Value", all on node. The ids
    // are written unsigned and read modulo 2^32, so -1 survives.
    bool LoadFromXML(XmlDocument* doc, XmlNode* node);
    bool SaveToXML(XmlDocument* doc, XmlNode* node) const;

    void ApplyToFloat(float& target, float base) const;
    void ApplyToVector(CVector& target, const CVector& base) const;
    // A range property: a pair of floats (low, high).
    void ApplyToRange(AIParamRange& target, const AIParamRange& base) const;
    // The operand names an engine model (the client's server item ids).
    void ApplyToModelIndex(int& target, int base) const;
    // The operand's first id is a prototype id.
    void ApplyToPrototypeIndex(int& target, int base) const;
    void ApplyToPrototypeIdVector(IdList& target) const;

    static const char* OperationName(int operation);

    float m_TimeOut = 0.0f;        // seconds; what it means is the object's
    int m_operation = MO_ADD;      // a ModifierOperation
    int m_MagicPrototypeId = -1;   // -1: none
    CStr m_PropertyName;           // lower case once set or copied
    int m_SenderID = -1;           // the sending object's id, -1 none
    AIParam m_value;               // the operand

private:
    // The log line's start: "Incorrect Modifier <name>".
    CStr Incorrect() const;
    CStr IncorrectOperation() const;
    // For the index and id-list properties: logs and answers true for the
    // operand kinds that cannot name an item (vector, float, range).
    bool RefuseNumericOperand() const;
    bool ValidOperation() const { return m_operation >= MO_SET && m_operation <= MO_DIV; }
};
