#pragma once
// The items behind a CMenu.
#include "mfc/Menu.h"

#include <memory>
#include <string>
#include <vector>

namespace mfc {

struct MenuData;

struct MenuEntry
{
    UINT flags = MF_STRING;
    UINT id = 0;
    std::string text;
    std::unique_ptr<MenuData> popup;
    std::unique_ptr<CMenu> popupView;  // what GetSubMenu answers
};

struct MenuData
{
    std::vector<MenuEntry> items;
};

}  // namespace mfc
