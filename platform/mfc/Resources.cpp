// The resource tables and the resource-script helpers.
#include "Window.h"

#include "mfc/Image.h"
#include "mfc/Resources.h"

#include <cstdio>
#include <map>

namespace mfc {

namespace {

// Holds the program's dialogs, menus, strings and icons in tables keyed by resource id, and offers
// helpers that build control and menu templates in the manner of a resource script. The Register
// functions fill the tables and the Find functions read them, answering null for an unknown id.
// The dialog, menu and string finders return pointers into the tables, so these stay good only
// while the entry does. Icons are drawn from rows of characters and a palette, and are checked in
// full before anything is stored.
struct Tables
{
    std::map<UINT, DialogTemplate> dialogs;
    std::map<UINT, MenuTemplate> menus;
    std::map<UINT, std::string> strings;
    std::map<UINT, HICON> icons;
};

Tables& Resources()
{
    // Being a local static, the tables are built on first use, so registrations made by static
    // initialisers in other source files work in whatever order those run.
    static Tables tables;
    return tables;
}

// The styles are only ORed together, so a caller can add bits to a helper's defaults but cannot
// remove them. Null text becomes an empty string.
ControlTemplate Make(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx, int cy)
{
    ControlTemplate c;
    c.className = cls;
    c.text = text ? text : "";
    c.id = id;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    return c;
}

}  // namespace

namespace rc {

// The general form: it adds no style of a particular control class, and it is the only helper that
// sets the extended style.
ControlTemplate Control(const char* text, int id, const char* className, DWORD style, int x, int y, int cx, int cy,
                        DWORD exStyle)
{
    ControlTemplate c = Make(className, text, id, style, x, y, cx, cy);
    c.exStyle = exStyle;
    return c;
}

ControlTemplate LText(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    // WS_GROUP makes a label start a new group, which ends a run of radio buttons placed before
    // it.
    return Make(WC_STATIC, text, id, SS_LEFT | WS_GROUP | style, x, y, cx, cy);
}

ControlTemplate RText(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_STATIC, text, id, SS_RIGHT | WS_GROUP | style, x, y, cx, cy);
}

ControlTemplate CText(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_STATIC, text, id, SS_CENTER | WS_GROUP | style, x, y, cx, cy);
}

ControlTemplate GroupBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_BUTTON, text, id, BS_GROUPBOX | style, x, y, cx, cy);
}

ControlTemplate PushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_BUTTON, text, id, BS_PUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}

ControlTemplate DefPushButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_BUTTON, text, id, BS_DEFPUSHBUTTON | WS_TABSTOP | style, x, y, cx, cy);
}

ControlTemplate AutoCheckBox(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_BUTTON, text, id, BS_AUTOCHECKBOX | WS_TABSTOP | style, x, y, cx, cy);
}

ControlTemplate AutoRadioButton(const char* text, int id, int x, int y, int cx, int cy, DWORD style)
{
    // There is no WS_TABSTOP here, unlike the push buttons and check box; a radio button that
    // needs it gets it through style.
    return Make(WC_BUTTON, text, id, BS_AUTORADIOBUTTON | style, x, y, cx, cy);
}

ControlTemplate EditText(int id, int x, int y, int cx, int cy, DWORD style)
{
    return Make(WC_EDIT, "", id, ES_LEFT | WS_BORDER | WS_TABSTOP | style, x, y, cx, cy);
}

ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, DWORD style)
{
    // The script's default kind is CBS_SIMPLE; a given kind replaces it.
    DWORD kind = (style & 3) ? 0 : CBS_SIMPLE;
    // ORing CBS_SIMPLE (1) in regardless would turn CBS_DROPDOWN (2) into 3, which is
    // CBS_DROPDOWNLIST.
    return Make(WC_COMBOBOX, "", id, kind | WS_TABSTOP | style, x, y, cx, cy);
}

MenuItemTemplate MenuItem(const char* text, UINT id, UINT flags)
{
    MenuItemTemplate item;
    item.text = text ? text : "";
    item.id = id;
    item.flags = flags;
    return item;
}

MenuItemTemplate Separator()
{
    MenuItemTemplate item;
    item.flags = MF_SEPARATOR;
    return item;
}

// The list is taken by value and moved in, so nested Popup calls can be written in place. No id is
// set, because menu lookup by command does not match pop-up entries.
MenuItemTemplate Popup(const char* text, std::vector<MenuItemTemplate> items)
{
    MenuItemTemplate item;
    item.text = text ? text : "";
    item.flags = MF_POPUP;
    item.items = std::move(items);
    return item;
}

}  // namespace rc

// Registering an id again overwrites the stored template in place, so a pointer found earlier then
// shows the new contents.
void RegisterDialog(const DialogTemplate& tmpl) { Resources().dialogs[tmpl.id] = tmpl; }
void RegisterMenu(const MenuTemplate& tmpl) { Resources().menus[tmpl.id] = tmpl; }
void RegisterString(UINT id, const char* text) { Resources().strings[id] = text ? text : ""; }

bool RegisterIcon(const IconPicture& picture)
{
    // The number of rows gives both width and height, so 16 rows must have 16 characters each. An
    // empty picture is refused without a message.
    int size = static_cast<int>(picture.rows.size());
    if (size == 0)
        return false;
    Image image;
    image.width = image.height = size;
    image.pixels.reserve(static_cast<size_t>(size) * size);
    for (const std::string& row : picture.rows)
    {
        if (static_cast<int>(row.size()) != size)
        {
            fprintf(stderr, "mfc: icon %u: row \"%s\" is not %d characters long\n", picture.id, row.c_str(), size);
            return false;
        }
        for (char c : row)
        {
            // A dot is tested before the palette and gives pixel value 0, so a palette entry for
            // '.' has no effect.
            if (c == '.')
            {
                image.pixels.push_back(0);
                continue;
            }
            // The search runs through the whole palette, so the last of several entries for one
            // character wins.
            const std::pair<char, uint32_t>* colour = nullptr;
            for (const auto& entry : picture.palette)
                if (entry.first == c)
                    colour = &entry;
            if (!colour)
            {
                fprintf(stderr, "mfc: icon %u: character '%c' is not in the palette\n", picture.id, c);
                return false;
            }
            image.pixels.push_back(colour->second);
        }
    }
    // Resource icons are shared and live as long as the program; a new
    // picture for an id gets a new icon (the old one stays valid).
    Resources().icons[picture.id] = detail::CreateSharedIcon(image);
    return true;
}

const DialogTemplate* FindDialogTemplate(UINT id)
{
    // find is used because operator[] would add an empty template for an unknown id.
    auto it = Resources().dialogs.find(id);
    return it == Resources().dialogs.end() ? nullptr : &it->second;
}

const MenuTemplate* FindMenuTemplate(UINT id)
{
    auto it = Resources().menus.find(id);
    return it == Resources().menus.end() ? nullptr : &it->second;
}

const char* FindString(UINT id)
{
    auto it = Resources().strings.find(id);
    // Null means the id is unknown; a string registered as null or empty comes back as "".
    // Registering the id again can invalidate the pointer.
    return it == Resources().strings.end() ? nullptr : it->second.c_str();
}

HICON FindIcon(UINT id)
{
    auto it = Resources().icons.find(id);
    return it == Resources().icons.end() ? nullptr : it->second;
}

void ClearResources()
{
    // Template and string pointers handed out earlier dangle after this. For icons only the
    // table's handles are dropped.
    Tables& t = Resources();
    t.dialogs.clear();
    t.menus.clear();
    t.strings.clear();
    t.icons.clear();
}

}  // namespace mfc
