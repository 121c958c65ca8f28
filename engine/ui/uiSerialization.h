#pragma once
// Window layouts in XML: dialog files whose root "Prefabs" holds the dialog
// as its first "Node" element, each window an element of its base
// attributes (Wnd::ReadFromXmlNode, Wnd::SaveToXmlNode) followed by those
// of its class, the children as nested "Node" elements and the show and
// hide animations in an "Animations" element.
//
// Lifetimes: LoadDialog answers a new window tree that belongs to the
// caller (attach it or delete it); LoadExistingDialog reads into a window
// the caller keeps. Reading goes through Wnd::Create, so a read window is
// registered with the station.
//
// Errors: an unreadable file, a missing class or a class that is no window
// is one log line and a null or 0 answer; a child that fails is skipped by
// the object layer with its own log line, and the windows read before it
// stay.

#include "core/stringqel.h"
#include "ui/WndRect.h"

class Wnd;
class XmlNode;
struct AnimationRecord;

// "%f %f %f %f"; numbers the text does not give are 0.
WndRect ParseRect(const char* text);
// "%f %f".
WndPoint ParsePoint(const char* text);
// "%.3f %.3f %.3f %.3f" and "%.3f %.3f".
CStr FormatRect(const WndRect& rect);
CStr FormatPoint(const WndPoint& point);

// A new window tree read from the file's dialog element; null (logged)
// when the file cannot be read, names no class or a class that is no
// window.
Wnd* LoadDialog(const CStr& fileName);
// Reads the file's dialog element into window: 1 when it was read, 0 when
// the file could not be read or its dialog element names no class. A class
// other than the window's own or one of its bases is logged and read all
// the same.
int LoadExistingDialog(Wnd* window, const CStr& fileName);

// One animation element: true when it names a movement type (the record
// then holds what it gives over the defaults).
bool ReadAnimationElement(XmlNode* element, AnimationRecord& record);
void WriteAnimationElement(XmlNode* element, const AnimationRecord& record);

// Makes the window classes of the layouts known to the kernel by name.
void RegisterUiControlClasses();
