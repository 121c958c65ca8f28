#pragma once
// Object trees as XML: one element per object, children as nested elements
// named "Node" in child order.
//
// An element carries "name" and "class" (the object's class record name);
// an element may instead carry "extern" = file ":" node, which takes the
// object from the "Prefabs" element of another XML file and then reads the
// referring element over it. Object::ReadFromXmlNode and
// Object::SaveToXmlNode (clazz.h) read and write one element and recurse
// into the children; the node kinds extend them.
//
// Lifetimes: ChildNodeFromXmlNode creates the child by class name, reads
// it, attaches it to the parent and links it; an object that failed its
// read is destroyed with everything read into it, one that failed its link
// stays attached. The answer is owned by the parent's tree.
//
// Errors: every refusal is one log line (source "Serialization.cpp") and a
// null or false answer; nothing already attached to the parent is removed.
// Numbers are read and written in the C locale, whatever the process says.
#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

class Object;
class XmlDocument;
class XmlNode;

// The item id a node reports through GetPropertyRaw (an int; -1 none).
// Children that report -1 are not written.
const int OBJECT_PROPERTY_ITEM_ID = 0x1108;

// Extern references followed inside one another at most.
const int EXTERN_REFERENCE_DEPTH_LIMIT = 16;

// The new child of parent read from element, or null (logged).
Object* ChildNodeFromXmlNode(Object* parent, XmlDocument* doc, XmlNode* element);
// The child read from the "Prefabs" element of the file named before the
// first ':' of externText, from its "Node" whose name follows the ':';
// attached to parent. Null (logged) when the text, the file or the node is
// not there, or when the reference returns to a file and node already being
// followed, or is nested deeper than EXTERN_REFERENCE_DEPTH_LIMIT.
Object* ChildNodeFromXmlFile(Object* parent, const CStr& externText);

// "%f %f %f": the components the text gives; the others, and all three of
// a null or empty text, are 0.
CVector StrToVector(const char* text);
// "%f %f %f %f" in the order x y z w; a null or empty text is the identity
// 0 0 0 1, components a shorter text does not give keep the identity's.
Quaternion StrToQuaternion(const char* text);
// "%d", non-zero meaning true; null, empty or not a number is false.
bool StrToIntFlag(const char* text);
// "%.3f %.3f %.3f".
void VectorToStr(CStr& out, const CVector& v);
// "%.4f %.4f %.4f %.4f", x y z w.
void QuaternionToStr(CStr& out, const Quaternion& q);
