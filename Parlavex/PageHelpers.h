#pragma once
// Helpers that both tab pages use: the XML file prompt, moving a control by
// the change of its page's size, combo-box and window-text helpers, and the
// text form of a quest's time limit.
//
// None of them owns anything. Null controls are answered with the "nothing"
// value each function names, except SelectComboItem, which needs a combo
// (misuse is an assertion). File dialog errors other than a cancel reach the
// user as a message box; a cancel is silent.
#include "core/stringqel.h"
#include "mfc/mfc.h"

#include <cstdint>
#include <vector>

// Prompt modes of PromptForXmlFile.
enum
{
    PROMPT_SAVE = 0,
    PROMPT_OPEN = 1,
};

// Shows the open (PROMPT_OPEN) or save (PROMPT_SAVE) dialog for XML files;
// true with the chosen path. The path is emptied first; any other mode shows
// nothing and answers true with the empty path. A null title leaves the
// dialog's own.
bool PromptForXmlFile(int mode, CStr& path, const char* title);

// Flags of LayoutChildControls, combinable.
enum
{
    LAYOUT_MOVE_X = 1,  // move right by dx
    LAYOUT_MOVE_Y = 2,  // move down by dy
    LAYOUT_GROW_X = 4,  // widen by dx
    LAYOUT_GROW_Y = 8,  // make taller by dy
};

// Moves or resizes one child control by its page's change of size. Nothing
// for a null control or one without a parent.
void LayoutChildControls(CWnd* control, int flags, int dx, int dy);

// Index of the first item whose item data is data; -1 for none or a null combo.
int FindComboItemByData(CComboBox* combo, int data);
// Selects the item when 0 <= index < count and answers true; otherwise sends
// the combo the clear request (the selected part of its edit text goes, the
// list selection stays) and answers false.
bool SelectComboItem(CComboBox* combo, int index);
bool SelectComboItemByData(CComboBox* combo, int data);
// Item data of the selected item; -1 when nothing is selected or the combo is null.
int GetSelectedComboItemData(CComboBox* combo);
// The texts of every item in item order; empty for a null combo.
std::vector<CStr> GetComboItemTexts(CComboBox* combo);
// The window's text; empty for a null window.
CStr GetWindowTextCStr(const CWnd* window);

// A quest's time limit is a duration in GameTime ticks, -1 for none. Its
// text is the four numbers "months days hours minutes": the whole months of
// the tick count (a GameTime year is 13 of them, so years fold in at 13), then
// the days, hours and minutes left over. Empty for -1. Milliseconds below a
// minute are not shown.
CStr FormatTimeForComplete(int64_t ticks);
// The reverse: up to five numbers, months days hours minutes years, split at
// any of " ,.;:/\" and tab, each read as a leading integer (0 without
// digits), missing ones 0, and summed as a duration exactly as typed (no
// number is clamped; a sum beyond 64 bits is held at the end of the range).
// -1 for a null or empty text. Parsing the text of any whole-minute tick
// count gives that tick count back.
int64_t ParseTimeForComplete(const char* text);
