// The base window's part of the layout format, the animation elements and
// the dialog loaders.
#include "ui/uiSerialization.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "ui/ButtonWnd.h"
#include "ui/ComboBoxWnd.h"
#include "ui/EditWnd.h"
#include "ui/FormattedStringsListBoxWnd.h"
#include "ui/GfxServer.h"
#include "ui/GlyphButton.h"
#include "ui/ImageWnd.h"
#include "ui/LineWnd.h"
#include "ui/ModelArrayWnd.h"
#include "ui/ModelWnd.h"
#include "ui/MenuWnd.h"
#include "ui/MsgBoxDlg.h"
#include "ui/ProgressBarWnd.h"
#include "ui/ScrollWnd.h"
#include "ui/SgNodeArrayWnd.h"
#include "ui/SliderWnd.h"
#include "ui/TabWnd.h"
#include "ui/StringsListBoxWnd.h"
#include "ui/TextBoxWnd.h"
#include "ui/Wnd.h"
#include "ui/WndStation.h"

namespace {

// Reads up to count numbers from text into out and answers how many were read. The slots are
// zeroed before the scan starts, so "10 20" with a count of 4 answers 2 and leaves 10, 20, 0, 0.
// Null text answers 0.
int ScanFloats(const char* text, float* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = 0.0f;
    const char* p = text;
    int read = 0;
    while (p && read < count)
    {
        const char* end = nullptr;
        // An answer other than 1 ends the scan, so text after the first thing that is not a number
        // is ignored. After a success, end marks where the next number is looked for.
        if (ScanFloat(p, out[read], &end) != 1)
            break;
        ++read;
        p = end;
    }
    return read;
}

// Without a window station there is nothing to resolve references with, so the text comes back
// unchanged.
CStr Expanded(const CStr& text)
{
    return g_WndStation ? g_WndStation->ExpandStringRefs(text) : text;
}

// Answers 0 while there is no graphics server, so layouts can be read without one.
uint32_t MappedColour(unsigned index)
{
    return g_GfxServer ? g_GfxServer->MapColor(index) : 0u;
}

// The first "Node" element of the file's "Prefabs" root, in cursor; false
// when there is none.
bool FindDialogElement(XmlDocument* doc, XmlNode* cursor)
{
    // The cursor is both the start and the result of each step: FirstChild moves it down a level,
    // NextSibling moves it along. The loop passes over nodes that carry the name but are not
    // elements.
    bool found = doc->FirstChild(cursor, "Prefabs");
    while (found && !cursor->IsType(XML_NODE_ELEMENT))
        found = cursor->NextSibling(cursor, "Prefabs");
    if (!found)
        return false;
    found = cursor->FirstChild(cursor, "Node");
    while (found && !cursor->IsType(XML_NODE_ELEMENT))
        found = cursor->NextSibling(cursor, "Node");
    return found;
}

// The file read into doc, its dialog element in node, and the class that
// element names; null when the file cannot be read (logged), has no dialog
// element or names no class.
const char* OpenDialogElement(const CStr& fileName, ref_ptr<XmlDocument>& doc, ref_ptr<XmlNode>& node)
{
    // doc and node are handed back through references because both callers go on to read the
    // window from them once the class name is known.
    CStr error;
    doc = ReadXmlFile(fileName.c_str(), &error);
    if (!doc.get())
    {
        KLOG(LOG_LEVEL_INFO, CStr("LoadDialog: ") + error);
        return nullptr;
    }
    // This starts as an empty node of no type; FindDialogElement uses it as its cursor and leaves
    // it on the dialog element.
    node = doc->CreateNode(XML_NODE_NONE, nullptr);
    if (!node.get() || !FindDialogElement(doc.get(), node.get()))
        return nullptr;
    return node->GetAttribute("class");
}

}  // namespace

WndRect ParseRect(const char* text)
{
    float v[4];
    // Null and empty text take the same path: ScanFloats gets null and the rectangle is 0 0 0 0.
    // ParsePoint does the same.
    ScanFloats(text && *text ? text : nullptr, v, 4);
    return WndRect(v[0], v[1], v[2], v[3]);
}

WndPoint ParsePoint(const char* text)
{
    float v[2];
    ScanFloats(text && *text ? text : nullptr, v, 2);
    return WndPoint(v[0], v[1]);
}

// Writes the four numbers in the order ParseRect reads them: x, y, width, height. The two have to
// change together.
CStr FormatRect(const WndRect& rect)
{
    return CStrFromFloat(rect.x) + " " + CStrFromFloat(rect.y) + " " + CStrFromFloat(rect.width) + " " +
           CStrFromFloat(rect.height);
}

CStr FormatPoint(const WndPoint& point)
{
    return CStrFromFloat(point.x) + " " + CStrFromFloat(point.y);
}

// ---- animations

bool ReadAnimationElement(XmlNode* element, AnimationRecord& record)
{
    // The attributes go into a local record that starts from the defaults. The caller's record is
    // replaced as a whole on success and left untouched when the answer is false, so a caller may
    // reuse one record for several elements without values carrying over.
    AnimationRecord read;
    XmlGetAttributeBool(read.enabled, element, "animationEnabled");
    CStr typeName;
    XmlGetAttributeString(typeName, element, "animationType");
    read.type = AnimationTypeFromName(typeName);
    // A type name that maps to ANIM_NONE means there is no animation to read; the remaining
    // attributes are not looked at.
    if (read.type == ANIM_NONE)
        return false;
    // The two points belong to ANIM_USER alone. For the other types they keep their defaults, even
    // if the element gives them. WriteAnimationElement follows the same rule.
    if (read.type == ANIM_USER)
    {
        float point[2];
        if (XmlGetAttributeFloat2(point, element, "animationStartPt"))
            read.startPt = WndPoint(point[0], point[1]);
        if (XmlGetAttributeFloat2(point, element, "animationEndPt"))
            read.endPt = WndPoint(point[0], point[1]);
    }
    // A missing attribute is meant to leave the default in place, which is why each value is read
    // straight into its field and no answer is checked.
    ReadFloatAttribute(read.speed, element, "animationSpeed");
    ReadFloatAttribute(read.accel, element, "animationAccel");
    ReadUIntAttribute(read.delay, element, "animationDelayTime");
    XmlGetAttributeBool(read.immediate, element, "Immediate");
    XmlGetAttributeString(read.soundMoveName, element, "soundMoveName");
    XmlGetAttributeString(read.soundStopName, element, "soundStopName");
    XmlGetAttributeBool(read.soundMoveEnabled, element, "soundMoveEnabled");
    XmlGetAttributeBool(read.soundStopEnabled, element, "soundStopEnabled");
    record = read;
    return true;
}

// The counterpart of ReadAnimationElement: the attribute names must match those read there,
// including the capital in "Immediate". Flags are written as 1 or 0. The type is written as its
// name, not its number, so AnimationTypeName and AnimationTypeFromName have to agree.
void WriteAnimationElement(XmlNode* element, const AnimationRecord& record)
{
    element->SetAttribute("animationEnabled", CStr(record.enabled ? 1 : 0).c_str());
    element->SetAttribute("animationType", AnimationTypeName(record.type));
    if (record.type == ANIM_USER)
    {
        element->SetAttribute("animationStartPt", FormatPoint(record.startPt).c_str());
        element->SetAttribute("animationEndPt", FormatPoint(record.endPt).c_str());
    }
    element->SetAttribute("animationSpeed", CStrFromFloat(record.speed).c_str());
    element->SetAttribute("animationAccel", CStrFromFloat(record.accel).c_str());
    element->SetAttribute("animationDelayTime", CStrFromUInt(record.delay).c_str());
    element->SetAttribute("Immediate", CStr(record.immediate ? 1 : 0).c_str());
    element->SetAttribute("soundMoveName", record.soundMoveName.c_str());
    element->SetAttribute("soundStopName", record.soundStopName.c_str());
    element->SetAttribute("soundMoveEnabled", CStr(record.soundMoveEnabled ? 1 : 0).c_str());
    element->SetAttribute("soundStopEnabled", CStr(record.soundStopEnabled ? 1 : 0).c_str());
}

// ---- the base window

bool Wnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    // This check comes before the first assignment, so a refused read leaves the window as it was.
    if (!doc || !node || node->IsNull())
        return false;
    WndRect org = ParseRect(node->GetAttribute("org"));
    int value = 0;
    // The style is gathered in a signed int and then taken as a bit pattern. It stays 0 when the
    // attribute is absent, whatever style the window had before.
    uint32_t style = 0;
    if (ReadIntAttribute(value, node, "style"))
        style = static_cast<uint32_t>(value);
    ReadIntAttribute(m_order, node, "order");
    // The id starts from the window's current one, so a layout without an id keeps it. It is
    // passed on through Create and not stored here.
    int id = m_id;
    ReadIntAttribute(id, node, "id");

    // The caption is expanded once and used twice, for SetText here and for Create further down,
    // so both get the same text.
    CStr caption = Expanded(CStr(XmlAttributeText(node, "caption")));
    SetText(caption);
    m_tip = Expanded(CStr(XmlAttributeText(node, "tip")));

    CStr backimage;
    // The name is only remembered here; the texture is set after Create has run.
    bool hasBackimage = XmlGetAttributeString(backimage, node, "backimage");
    CStr text;
    if (XmlGetAttributeString(text, node, "paneName"))
        SetPaneName(text);
    // value still holds the style at this point. Without the reset, a layout with a style of 5 and
    // no paneFlags would get pane flags of 5.
    value = 0;
    ReadIntAttribute(value, node, "paneFlags");
    SetPaneFlags(value);
    ReadIntAttribute(m_wrap, node, "wrap");
    // No reset is needed here, because SetFormat runs only when the attribute was really read;
    // otherwise the window keeps its format.
    if (ReadIntAttribute(value, node, "format"))
        SetFormat(value);
    // Cleared again so that a missing font selects index 0 and not the number left by paneFlags or
    // format.
    value = 0;
    ReadIntAttribute(value, node, "font");
    SetFontIndex(value);

    // The edges count only as a complete set of four. A list of three or five numbers is ignored
    // and the window keeps the edges it has.
    Vector<float> edges;
    ParseFloatList(CStr(XmlAttributeText(node, "clientEdges")), edges);
    if (edges.size() == 4)
        SetClientEdges(edges[0], edges[1], edges[2], edges[3]);

    if (XmlGetAttributeString(text, node, "scrollPaneName"))
        SetScrollPaneName(text);
    // The window colour falls back to its present value, while the two text colours below fall
    // back to mapped colours 0 and 4. Loading into an existing window therefore resets its text
    // colours when the layout does not name them.
    ReadHexAttribute(m_wndColor, node, "wndColor");
    uint32_t colour = MappedColour(0);
    ReadHexAttribute(colour, node, "textColor");
    SetTextColorIndex(colour);
    colour = MappedColour(4);
    ReadHexAttribute(colour, node, "textColorDisabled");
    SetDisabledTextColorIndex(colour);

    // Style, rectangle and id take effect through this call, so they all have to be read before
    // it.
    Create(caption, style, org, id);
    if (hasBackimage)
        SetTextureByName(backimage);

    // Empty nodes serve as cursors here: one for the "Animations" element and one, used twice, for
    // the show and hide elements inside it. A window whose layout has no such element keeps its
    // animations.
    ref_ptr<XmlNode> animations(doc->CreateNode(XML_NODE_NONE, nullptr));
    if (animations.get() && node->FirstChild(animations.get(), "Animations"))
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_NONE, nullptr));
        // One record serves both reads. The hide animation cannot inherit values from the show
        // animation, because ReadAnimationElement overwrites the whole record when it succeeds.
        AnimationRecord record;
        if (element.get() && animations->FirstChild(element.get(), "AnimationOnShow") &&
            ReadAnimationElement(element.get(), record))
            SetShowAnimation(record);
        if (element.get() && animations->FirstChild(element.get(), "AnimationOnHide") &&
            ReadAnimationElement(element.get(), record))
            SetHideAnimation(record);
    }
    // The object layer comes last, so nested windows are read when this one has already been
    // through Create. Its answer is the answer of the whole read.
    return Object::ReadFromXmlNode(doc, node);
}

bool Wnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    // The object layer writes first here, the reverse of the reading order. If it fails, none of
    // the window's own attributes are added.
    if (!Object::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("org", FormatRect(m_org).c_str());
    node->SetAttribute("style", CStrFromUInt(m_style).c_str());
    node->SetAttribute("order", CStr(m_order).c_str());
    node->SetAttribute("id", CStrFromUInt(static_cast<unsigned>(m_id)).c_str());
    node->SetAttribute("caption", m_caption.c_str());
    node->SetAttribute("tip", m_tip.c_str());
    node->SetAttribute("backimage", m_backimage.c_str());
    node->SetAttribute("paneName", m_paneName.c_str());
    node->SetAttribute("scrollPaneName", m_scrollPaneName.c_str());
    node->SetAttribute("paneFlags", CStr(m_paneFlags).c_str());
    node->SetAttribute("wrap", CStr(m_wrap).c_str());
    node->SetAttribute("format", CStr(m_format).c_str());
    node->SetAttribute("font", CStr(m_font).c_str());
    node->SetAttribute("clientEdges", JoinFloats(m_clientEdges).c_str());
    // Colours are eight hexadecimal digits with leading zeros, so 0xff00 becomes "0000ff00".
    // ReadFromXmlNode reads them back with ReadHexAttribute, not as decimal numbers.
    node->SetAttribute("wndColor", StrFormat("%08x", m_wndColor).c_str());
    node->SetAttribute("textColor", StrFormat("%08x", m_textColor).c_str());
    node->SetAttribute("textColorDisabled", StrFormat("%08x", m_textColorDisabled).c_str());

    ref_ptr<XmlNode> animations(doc->CreateNode(XML_NODE_ELEMENT, "Animations"));
    // The attributes are already on the node, so the save still counts as done when the animations
    // element cannot be made.
    if (!animations.get())
        return true;
    // A window without a show animation gets no element for it. That reads back correctly, since a
    // missing element leaves the animation unset on a new window.
    if (m_showAnim.type != ANIM_NONE)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "AnimationOnShow"));
        if (element.get())
        {
            WriteAnimationElement(element.get(), m_showAnim);
            animations->AppendChild(element.get());
        }
    }
    if (m_hideAnim.type != ANIM_NONE)
    {
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "AnimationOnHide"));
        if (element.get())
        {
            WriteAnimationElement(element.get(), m_hideAnim);
            animations->AppendChild(element.get());
        }
    }
    // Appended even when it has no children; the reader then finds neither animation in it.
    node->AppendChild(animations.get());
    return true;
}

// ---- dialog files

Wnd* LoadDialog(const CStr& fileName)
{
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> node;
    const char* className = OpenDialogElement(fileName, doc, node);
    if (!className)
        return nullptr;
    // The kernel makes the object from its class name alone, so the class must have been
    // registered before, as RegisterUiControlClasses does for the controls.
    Object* object = g_Kernel->New(CStr(className));
    if (!object)
        return nullptr;
    // Only a window can be read as a dialog; anything else would be used
    // as one by the caller.
    if (!object->IsKindOf(Wnd::GetStaticClass()))
    {
        delete object;
        KLOG(LOG_LEVEL_INFO, CStr("LoadDialog: ") + className);
        return nullptr;
    }
    // The cast is valid only because of the IsKindOf test above.
    Wnd* window = static_cast<Wnd*>(object);
    window->ReadFromXmlNode(doc.get(), node.get());
    return window;
}

int LoadExistingDialog(Wnd* window, const CStr& fileName)
{
    if (!window)
        return 0;
    ref_ptr<XmlDocument> doc;
    ref_ptr<XmlNode> node;
    const char* className = OpenDialogElement(fileName, doc, node);
    if (!className)
        return 0;
    // A mismatch only produces a warning. The attributes are read by the existing window's class,
    // so those that only the file's class knows have no reader.
    if (!window->IsKindOf(className))
        KLOG(LOG_LEVEL_INFO, CStr("LoadExistingDialog (") + fileName + "): warning! classes mismatches, existing: " +
                                 window->GetClassName() + " being loaded " + className);
    window->ReadFromXmlNode(doc.get(), node.get());
    return 1;
}

// ---- class records

void RegisterUiControlClasses()
{
    if (!g_Kernel)
        return;
    // A control class missing from this list, and not registered elsewhere, cannot be made by name
    // from a layout. New window classes used in layouts belong here.
    rtClass* records[] = {
        ButtonWnd::GetStaticClass(),
        CheckWnd::GetStaticClass(),
        GlyphButton::GetStaticClass(),
        ScrollWnd::GetStaticClass(),
        SliderWnd::GetStaticClass(),
        EditWnd::GetStaticClass(),
        LineWnd::GetStaticClass(),
        ProgressBarWnd::GetStaticClass(),
        ImageWnd::GetStaticClass(),
        SgNodeArrayWnd::GetStaticClass(),
        ModelArrayWnd::GetStaticClass(),
        ModelWnd::GetStaticClass(),
        StringsListBoxWnd::GetStaticClass(),
        FormattedStringsListBoxWnd::GetStaticClass(),
        TextBoxWnd::GetStaticClass(),
        ComboBoxWnd::GetStaticClass(),
        TabWnd::GetStaticClass(),
        MsgBoxDlg::GetStaticClass(),
        ArtDlg::GetStaticClass(),
        MenuWnd::GetStaticClass(),
    };
    // A name the kernel already knows is skipped, so calling this twice registers nothing twice
    // and an earlier record under the same name stays in force.
    for (rtClass* record : records)
        if (record && !g_Kernel->FindClass(CStr(record->m_name)))
            g_Kernel->RegisterClass(record);
}
