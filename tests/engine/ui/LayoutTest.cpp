// Window layouts: the base window's attributes, the animation elements and
// the dialog loaders, from the files of tests/data/ui/layouts.
#include "LayoutTestSupport.h"

#include "core/Kernel.h"
#include "support/TestSupport.h"
#include "ui/GfxServer.h"
#include "ui/ModalWnd.h"
#include "ui/uiSerialization.h"

#include <memory>

using namespace layouttest;

namespace {

// The caller owns what LoadDialog and the kernel's New return. Held in a WndPtr, the window is
// deleted even when a failed ASSERT leaves the test early.
struct Deleter
{
    void operator()(Wnd* w) const { delete w; }
};
typedef std::unique_ptr<Wnd, Deleter> WndPtr;

// Gives an empty pointer when the file yields no window, so tests check the result before they use
// it.
WndPtr Load(const char* file)
{
    return WndPtr(LoadDialog(CStr(LayoutPath(file).c_str())));
}

// Null for a missing name and also for a child that is not a window, since FindChild returns a
// plain Object. The pointer is borrowed from the tree and dies with it; parent must not be null.
Wnd* ChildWnd(Wnd* parent, const char* name)
{
    Object* o = parent->FindChild(CStr(name));
    return o && o->IsKindOf(Wnd::GetStaticClass()) ? static_cast<Wnd*>(o) : nullptr;
}

class LayoutTest : public LayoutFixture
{
};

// One file covers the attributes that have a getter on the window. It is written so that the
// values differ from what a new window has, apart from the cases noted below.
TEST_F(LayoutTest, TheDialogElementGivesTheBaseAttributes)
{
    WndPtr dialog = Load("base.xml");
    ASSERT_TRUE(dialog);
    EXPECT_STREQ("ModalWnd", dialog->GetClassName());
    EXPECT_STREQ("dialog", dialog->GetName().c_str());
    EXPECT_TRUE(dialog->IsCreated());
    WndRect r = dialog->GetRect();
    EXPECT_FLOAT_EQ(10.0f, r.x);
    EXPECT_FLOAT_EQ(20.5f, r.y);
    EXPECT_FLOAT_EQ(300.0f, r.width);
    EXPECT_FLOAT_EQ(200.0f, r.height);
    EXPECT_FLOAT_EQ(10.0f, dialog->GetBaseOrigin().x);
    // style "0" keeps the class's own style: visible, activates a child.
    EXPECT_EQ(uint32_t(WS_VISIBLE | WS_ACTIVATE_CHILD), dialog->GetStyle());
    EXPECT_EQ(2, dialog->GetOrder());
    EXPECT_EQ(7, dialog->GetId());
    EXPECT_STREQ("Options one", dialog->GetText().c_str());
    EXPECT_STREQ("Press here", dialog->GetTip().c_str());
    EXPECT_STREQ("FullPane", dialog->GetPaneName().c_str());
    EXPECT_STREQ("ScrollX", dialog->GetScrollPaneName().c_str());
    EXPECT_EQ(1, dialog->GetWrap());
    EXPECT_EQ(2, dialog->GetFormat());
    EXPECT_EQ(1, dialog->GetFontIndex());
    EXPECT_EQ((Wnd::Vector<float>{1, 2, 3, 4}), dialog->GetClientEdges());
    EXPECT_STREQ("@ff112233", dialog->GetTextColorMarkup().c_str());
    EXPECT_STREQ("@ff445566", dialog->GetDisabledTextColorMarkup().c_str());

    // Children in file order, each of its own class, nested below.
    ASSERT_EQ(2, dialog->GetChildCount());
    Wnd* left = ChildWnd(dialog.get(), "left");
    Wnd* right = ChildWnd(dialog.get(), "right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left, dialog->GetFirstChild());
    EXPECT_EQ(uint32_t(4608), left->GetStyle());
    EXPECT_STREQ("plain", left->GetText().c_str());
    EXPECT_TRUE(ChildWnd(left, "inner"));
    // Three edge numbers leave the edges as they were.
    EXPECT_EQ((Wnd::Vector<float>{0, 0, 0, 0}), right->GetClientEdges());
    // Absent colours take palette entries 0 and 4.
    EXPECT_STREQ("@ff101010", right->GetTextColorMarkup().c_str());
    EXPECT_STREQ("@ff404040", right->GetDisabledTextColorMarkup().c_str());
}

// The show animation is read in full, then written and compared attribute by attribute. The hide
// animation has an unknown type, stays ANIM_NONE, and therefore leaves no element behind when the
// window is written.
TEST_F(LayoutTest, AUserAnimationKeepsBothPointsAndAnUnknownTypeIsIgnored)
{
    WndPtr dialog = Load("base.xml");
    ASSERT_TRUE(dialog);
    const AnimationRecord& show = dialog->GetShowAnimation();
    EXPECT_EQ(ANIM_USER, show.type);
    EXPECT_EQ(ANIM_KIND_SHOW, show.kind);
    EXPECT_TRUE(show.enabled);
    EXPECT_FLOAT_EQ(-100.0f, show.startPt.x);
    EXPECT_FLOAT_EQ(50.0f, show.startPt.y);
    EXPECT_FLOAT_EQ(10.0f, show.endPt.x);
    EXPECT_FLOAT_EQ(20.5f, show.endPt.y);
    EXPECT_FLOAT_EQ(250.5f, show.speed);
    EXPECT_FLOAT_EQ(-2.0f, show.accel);
    EXPECT_EQ(300u, show.delay);
    EXPECT_TRUE(show.immediate);
    EXPECT_STREQ("move", show.soundMoveName.c_str());
    EXPECT_STREQ("stop", show.soundStopName.c_str());
    EXPECT_TRUE(show.soundMoveEnabled);
    EXPECT_FALSE(show.soundStopEnabled);
    EXPECT_EQ(ANIM_NONE, dialog->GetHideAnimation().type);

    // Written back, the user animation gives its points as "%.3f %.3f".
    ref_ptr<XmlNode> element = Write(dialog.get());
    // An empty node that FirstChild fills with the element it finds; the call returns false if
    // there is none.
    ref_ptr<XmlNode> animations(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(element->FirstChild(animations.get(), "Animations"));
    ref_ptr<XmlNode> onShow(doc->CreateNode(XML_NODE_NONE, nullptr));
    ASSERT_TRUE(animations->FirstChild(onShow.get(), "AnimationOnShow"));
    Attributes a = AttributesOf(onShow.get());
    // The maps are compared whole, so an extra attribute fails the test just like a missing or
    // wrong one.
    EXPECT_EQ((Attributes{{"animationEnabled", "1"},
                          {"animationType", "USER"},
                          {"animationStartPt", "-100.000 50.000"},
                          {"animationEndPt", "10.000 20.500"},
                          {"animationSpeed", "250.500"},
                          {"animationAccel", "-2.000"},
                          {"animationDelayTime", "300"},
                          {"Immediate", "1"},
                          {"soundMoveName", "move"},
                          {"soundStopName", "stop"},
                          {"soundMoveEnabled", "1"},
                          {"soundStopEnabled", "0"}}),
              a);
    ref_ptr<XmlNode> onHide(doc->CreateNode(XML_NODE_NONE, nullptr));
    EXPECT_FALSE(animations->FirstChild(onHide.get(), "AnimationOnHide"));
}

// Some values change their form on the way through. The style is written as the number in force,
// 16896, not the 0 that stood in the file. Colours lose the @ that their markup getters put in
// front, numbers of the rectangle and edges get three decimals, and an empty back image is still
// written as an empty attribute.
TEST_F(LayoutTest, WritingGivesTheAttributesInTheirTextForms)
{
    WndPtr dialog = Load("base.xml");
    ASSERT_TRUE(dialog);
    ref_ptr<XmlNode> element = Write(dialog.get());
    Attributes a = AttributesOf(element.get());
    EXPECT_EQ((Attributes{{"name", "dialog"},
                          {"class", "ModalWnd"},
                          {"org", "10.000 20.500 300.000 200.000"},
                          {"style", "16896"},
                          {"order", "2"},
                          {"id", "7"},
                          {"caption", "Options one"},
                          {"tip", "Press here"},
                          {"backimage", ""},
                          {"paneName", "FullPane"},
                          {"scrollPaneName", "ScrollX"},
                          {"paneFlags", "3"},
                          {"wrap", "1"},
                          {"format", "2"},
                          {"font", "1"},
                          {"clientEdges", "1.000 2.000 3.000 4.000"},
                          {"wndColor", "ff00ff00"},
                          {"textColor", "ff112233"},
                          {"textColorDisabled", "ff445566"}}),
              a);
    // The children come before the animations.
    ref_ptr<XmlNode> cursor(doc->CreateNode(XML_NODE_NONE, nullptr));
    // A null name matches the next element whatever it is called, so these steps see the true
    // order: two Node elements, then Animations, then nothing.
    ASSERT_TRUE(element->FirstChild(cursor.get(), nullptr));
    EXPECT_STREQ("Node", cursor->GetValue());
    ASSERT_TRUE(cursor->NextSibling(cursor.get(), nullptr));
    EXPECT_STREQ("Node", cursor->GetValue());
    ASSERT_TRUE(cursor->NextSibling(cursor.get(), nullptr));
    EXPECT_STREQ("Animations", cursor->GetValue());
    EXPECT_FALSE(cursor->NextSibling(cursor.get(), nullptr));
}

// Every element of a written tree, read back into a new tree and written
// again, gives the same attributes.
void ExpectSameTree(XmlNode* first, XmlNode* second, XmlDocument* doc)
{
    // Attributes are compared before the children, so a difference is reported at the level where
    // it arises and not just further down.
    EXPECT_EQ(AttributesOf(first), AttributesOf(second));
    // These cursors move along the siblings of this level. The recursion makes its own pair, so
    // going deeper does not disturb the place reached here.
    ref_ptr<XmlNode> a(doc->CreateNode(XML_NODE_NONE, nullptr));
    ref_ptr<XmlNode> b(doc->CreateNode(XML_NODE_NONE, nullptr));
    bool fa = first->FirstChild(a.get(), nullptr), fb = second->FirstChild(b.get(), nullptr);
    // Walks both lists of children in step and stops when either runs out.
    while (fa && fb)
    {
        EXPECT_STREQ(a->GetValue(), b->GetValue());
        ExpectSameTree(a.get(), b.get(), doc);
        fa = a->NextSibling(a.get(), nullptr);
        fb = b->NextSibling(b.get(), nullptr);
    }
    // Equal only when both lists ended together; if one still has an element, the trees differ in
    // size even though the pairs so far matched.
    EXPECT_EQ(fa, fb) << "child counts differ below " << AttributesOf(first)["name"];
}

// Goes from file to window to XML to a second window and to XML again. The second window is made
// by class name through the kernel, so what it holds comes from the written element alone.
TEST_F(LayoutTest, AWrittenTreeReadsBackToTheSameAttributes)
{
    WndPtr dialog = Load("base.xml");
    ASSERT_TRUE(dialog);
    ref_ptr<XmlNode> first = Write(dialog.get());
    WndPtr copy(static_cast<Wnd*>(g_Kernel->New(CStr("ModalWnd"))));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->ReadFromXmlNode(doc.get(), first.get()));
    ref_ptr<XmlNode> second = Write(copy.get());
    ExpectSameTree(first.get(), second.get(), doc.get());
    // Looks at the window itself, because two equal writes would not show a value lost in both.
    EXPECT_EQ((Wnd::Vector<float>{1, 2, 3, 4}), copy->GetClientEdges());
}

// The window is given a caption, a tip and edges first, so that a read which merely skipped absent
// attributes would leave the old values in sight. Client edges are the exception and keep what
// they had, since fewer than four numbers are not taken.
TEST_F(LayoutTest, AbsentAttributesClearOrZeroWhatTheyStandFor)
{
    Wnd window;
    window.Create("old caption", 0, WndRect(1, 1, 1, 1), 0);
    window.SetTip("old tip");
    window.SetClientEdges(1, 2, 3, 4);
    EXPECT_EQ(1, LoadExistingDialog(&window, CStr(LayoutPath("absent.xml").c_str())));
    EXPECT_STREQ("", window.GetText().c_str());
    EXPECT_STREQ("", window.GetTip().c_str());
    EXPECT_EQ(0, window.GetFontIndex());
    // The pane flags and the rectangle are checked in their written form.
    ref_ptr<XmlNode> element = Write(&window);
    EXPECT_EQ("0", AttributesOf(element.get())["paneFlags"]);
    // An empty org is the empty rectangle; three edges keep the four.
    EXPECT_EQ("0.000 0.000 0.000 0.000", AttributesOf(element.get())["org"]);
    EXPECT_EQ((Wnd::Vector<float>{1, 2, 3, 4}), window.GetClientEdges());
}

// Reading stops at the second twin: the first keeps its caption, and the sibling named after is
// not made. The dialog is still returned with the one child it has, so a caller learns of the
// failure from the log and not from a null result.
TEST_F(LayoutTest, ADuplicateSiblingNameFailsTheReadAndKeepsWhatCameBefore)
{
    // Made before the load, so that the message written during the load falls within it.
    test::KernelLog log;
    WndPtr dialog = Load("children.xml");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(1, dialog->GetChildCount());
    EXPECT_STREQ("first", static_cast<Wnd*>(dialog->GetFirstChild())->GetText().c_str());
    EXPECT_FALSE(dialog->FindChild(CStr("after")));
    EXPECT_TRUE(log.Contains("ChildNodeFromXmlNode: node w/ same name already exists as a child: 'twin'"));
}

// An object of a class that is not a window can't become a child of a dialog. The load goes
// through without it, and the window child is there at the end.
TEST_F(LayoutTest, AChildThatIsNoWindowIsRefusedAndDeleted)
{
    test::KernelLog log;
    WndPtr dialog = Load("objectchild.xml");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(1, dialog->GetChildCount());
    EXPECT_TRUE(dialog->FindChild(CStr("kept")));
    EXPECT_TRUE(log.Contains("ChildNodeFromXmlNode: Cannot load node: name = plainObject"));
    // The refused object and its child are freed (the leak checker of the
    // sanitized build would report them otherwise).
}

// The extern value is a file path, a colon and the name of a node in that file. Class and children
// come from there, then the attributes of the referring element are read over them: the x of 5
// replaces 1, and the caption replaces "from file". The ^title^ in that caption is looked up and
// becomes "Options".
TEST_F(LayoutTest, AnExternChildIsTakenFromItsFileAndReadOver)
{
    // The files are written at run time because the extern value has to contain the full path of
    // the temporary directory.
    test::TempDir dir;
    test::WriteFile(dir.file("parts.xml"),
                    "<Prefabs><Node name=\"panel\" class=\"ModalWnd\" org=\"1 2 3 4\" caption=\"from file\">"
                    "<Node name=\"sub\" class=\"Wnd\"/></Node></Prefabs>");
    test::WriteFile(dir.file("dialog.xml"), "<Prefabs><Node name=\"dialog\" class=\"Wnd\">"
                                            "<Node name=\"panel\" extern=\"" +
                                                dir.file("parts.xml") +
                                                ":panel\" org=\"5 6 7 8\" caption=\"^title^\"/>"
                                                "</Node></Prefabs>");
    WndPtr dialog(LoadDialog(CStr(dir.file("dialog.xml").c_str())));
    ASSERT_TRUE(dialog);
    Wnd* panel = ChildWnd(dialog.get(), "panel");
    ASSERT_TRUE(panel);
    EXPECT_STREQ("ModalWnd", panel->GetClassName());
    EXPECT_TRUE(ChildWnd(panel, "sub"));
    EXPECT_FLOAT_EQ(5.0f, panel->GetRect().x);
    EXPECT_STREQ("Options", panel->GetText().c_str());
}

// Three ways to get no window: an object of another class, an element without a usable class, and
// a file that can't be opened. LoadDialog gives null for them, and LoadExistingDialog gives 0.
TEST_F(LayoutTest, FilesThatGiveNoWindow)
{
    {
        // Each log lives in its own block, so a message from one load can't satisfy the check for
        // another.
        test::KernelLog log;
        EXPECT_FALSE(Load("notawindow.xml"));
        EXPECT_TRUE(log.Contains("LoadDialog: Object"));
    }
    EXPECT_FALSE(Load("noclass.xml"));
    {
        test::KernelLog log;
        EXPECT_FALSE(Load("missing.xml"));
        EXPECT_TRUE(log.Contains("LoadDialog: ReadXmlFile: Cannot open file "));
    }
    // A window that already exists must come out of a failed load unchanged, which the kept text
    // shows.
    Wnd window;
    window.SetText(CStr("kept"));
    EXPECT_EQ(0, LoadExistingDialog(&window, CStr(LayoutPath("noclass.xml").c_str())));
    EXPECT_STREQ("kept", window.GetText().c_str());
    EXPECT_EQ(0, LoadExistingDialog(&window, CStr(LayoutPath("missing.xml").c_str())));
}

// The file's class does not decide what the window is: a Wnd read from a ModalWnd's element stays
// a Wnd, takes over the attributes and reports success. The mismatch costs no more than a line in
// the log.
TEST_F(LayoutTest, AnExistingWindowOfAnotherClassIsReadWithAWarning)
{
    ModalWnd modal;
    test::KernelLog log;
    // The file's class is a base of the window's: no warning.
    EXPECT_EQ(1, LoadExistingDialog(&modal, CStr(LayoutPath("children.xml").c_str())));
    // Checked before the second load, as both loads write to the same log and the second one does
    // warn.
    EXPECT_FALSE(log.Contains("classes mismatches"));
    Wnd plain;
    std::string path = LayoutPath("base.xml");
    EXPECT_EQ(1, LoadExistingDialog(&plain, CStr(path.c_str())));
    EXPECT_TRUE(log.Contains("LoadExistingDialog (" + path +
                             "): warning! classes mismatches, existing: Wnd being loaded ModalWnd"));
    EXPECT_STREQ("Options one", plain.GetText().c_str());
}

// Numbers missing at the end are 0, and so is the whole rectangle for a null text; a negative
// width is kept as it stands. Writing uses three decimals, and the values chosen, such as 0.125,
// are exact in binary, so rounding plays no part.
TEST_F(LayoutTest, TextForms)
{
    WndRect r = ParseRect("1.5 2 -3");
    EXPECT_FLOAT_EQ(1.5f, r.x);
    EXPECT_FLOAT_EQ(-3.0f, r.width);
    EXPECT_FLOAT_EQ(0.0f, r.height);
    WndRect z = ParseRect(nullptr);
    EXPECT_FLOAT_EQ(0.0f, z.x);
    WndPoint p = ParsePoint("4 5.25");
    EXPECT_FLOAT_EQ(5.25f, p.y);
    EXPECT_STREQ("1.000 -2.500 3.000 4.000", FormatRect(WndRect(1, -2.5f, 3, 4)).c_str());
    EXPECT_STREQ("0.125 7.000", FormatPoint(WndPoint(0.125f, 7)).c_str());
}

}  // namespace

namespace {

// A dialog of every window class: each reads its class attributes, and the
// tree written and read back writes the same attributes again.
TEST_F(LayoutTest, ADialogOfEveryClassReadsWritesAndReadsBack)
{
    // The checks go in two rounds: first the loaded windows, then the attributes written from
    // them, so a failure shows whether reading or writing went wrong.
    WndPtr dialog = Load("everyclass.xml");
    ASSERT_TRUE(dialog);
    Wnd* panel = ChildWnd(dialog.get(), "panel");
    ASSERT_TRUE(panel);
    // These are direct children of the panel. The class name is compared as well, because a name
    // found with the wrong class would otherwise pass.
    struct Row
    {
        const char* name;
        const char* className;
    } rows[] = {{"ok", "ButtonWnd"},     {"check", "CheckWnd"},          {"glyph", "GlyphButton"},
                {"edit", "EditWnd"},     {"slider", "SliderWnd"},        {"line", "LineWnd"},
                {"progress", "ProgressBarWnd"}, {"picture", "ImageWnd"}};
    for (const Row& row : rows)
    {
        Wnd* w = ChildWnd(panel, row.name);
        ASSERT_TRUE(w) << row.name;
        EXPECT_STREQ(row.className, w->GetClassName());
    }
    // The inner call can't give null here: the loop's ASSERT has already ended the test if the
    // picture was not found.
    EXPECT_TRUE(ChildWnd(ChildWnd(panel, "picture"), "caption"));
    // "Drop" is the caption of standard kind 1 of the glyph buttons.
    EXPECT_STREQ("Drop", ChildWnd(panel, "glyph")->GetText().c_str());
    EXPECT_STREQ("Press here now", dialog->GetTip().c_str());
    EXPECT_EQ(ANIM_TO_RIGHT, panel->GetHideAnimation().type);
    EXPECT_TRUE(ChildWnd(dialog.get(), "bar"));

    // The windows are written into the same document that the second read below takes its element
    // from.
    ref_ptr<XmlNode> first = Write(dialog.get());
    // The scroll bar is made by code and never written.
    EXPECT_FALSE(Child(first.get(), "bar").get());
    ref_ptr<XmlNode> panelElement = Child(first.get(), "panel");
    // The lookups below start from this element, so the test ends here if it was not written.
    ASSERT_TRUE(panelElement.get());
    Attributes ok = AttributesOf(Child(panelElement.get(), "ok").get());
    EXPECT_EQ("Fine", ok["caption"]);
    EXPECT_EQ("ok_in.tga", ok["btnImageIn"]);
    EXPECT_EQ("ok_off.tga", ok["btnImageDisabled"]);
    Attributes edit = AttributesOf(Child(panelElement.get(), "edit").get());
    // The caption of an edit window is written with its colour markup and # signs still in it, so
    // that reading it back gives the same text and colours.
    EXPECT_EQ("@ff00ff00Name##", edit["caption"]);
    // Colours are written as eight hex digits with leading zeros, even for a value as small as 2.
    EXPECT_EQ("00000002", edit["cursorColor"]);
    Attributes progress = AttributesOf(Child(panelElement.get(), "progress").get());
    EXPECT_EQ("bar.tga", progress["barTexture"]);
    EXPECT_EQ("3", progress["orientation"]);
    EXPECT_EQ("5", progress["numOfSteps"]);
    EXPECT_EQ("photo.tga", AttributesOf(Child(panelElement.get(), "picture").get())["image"]);
    EXPECT_EQ("1", AttributesOf(Child(panelElement.get(), "check").get())["isChecked"]);
    EXPECT_EQ("0", AttributesOf(Child(panelElement.get(), "line").get())["lineDirection"]);

    // The fresh ModalWnd starts empty and is filled from the first tree. Comparing the two written
    // trees covers the class attributes that are not looked at one by one above.
    WndPtr copy(static_cast<Wnd*>(g_Kernel->New(CStr("ModalWnd"))));
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->ReadFromXmlNode(doc.get(), first.get()));
    ref_ptr<XmlNode> second = Write(copy.get());
    ExpectSameTree(first.get(), second.get(), doc.get());
}

}  // namespace
