#pragma once
// Resource and control numbers of the reply page and of the small dialogs it
// runs (settings, paste, new name).

enum ReplyPageIds
{
    // Templates, menu, icons.
    IDD_REPLY_PAGE = 102,
    IDD_OPTIONS = 137,
    IDR_REPLY_TREE_MENU = 139,
    IDD_PASTE = 140,
    IDD_NEW_NAME = 141,

    IDI_PLAYER = 129,
    IDI_NPC = 130,
    IDI_PLAYER_LOOP = 134,
    IDI_NPC_LOOP = 135,
    IDI_FOLDER = 142,
    IDI_FOLDER_OPEN = 143,
    IDI_PLAYER_DRAG = 155,
    IDI_NPC_DRAG = 153,
    IDI_PLAYER_LOOP_DRAG = 156,
    IDI_NPC_LOOP_DRAG = 154,
    IDI_FOLDER_DRAG = 150,
    IDI_FOLDER_OPEN_DRAG = 152,

    // Reply page controls.
    IDC_OPEN = 1000,
    IDC_SAVE = 1001,
    IDC_SAVE_AS = 1003,
    IDC_TEXT = 1004,
    IDC_TREE = 1005,
    IDC_RESULT = 1100,
    IDC_CONDITION = 1101,
    IDC_NAME = 1102,
    IDC_ROLE = 1103,
    IDC_EXIT = 1104,
    IDC_NAME_LABEL = 1105,
    IDC_CONDITION_LABEL = 1106,
    IDC_RESULT_LABEL = 1107,
    IDC_ROLE_LABEL = 1108,
    IDC_OPTIONS = 1109,
    IDC_CHECK_RESULT = 1110,
    IDC_CHECK_CONDITION = 1111,
    IDC_FILE_GROUP = 1200,
    IDC_TEXT_LABEL = 1201,
    IDC_APPLY = 1202,
    IDC_NEW_FILE = 1212,
    IDC_TREE_LABEL = 1264,
    IDC_RELOAD = 1305,
    IDC_FILE_NAME = 1309,

    // Settings dialog.
    IDC_NUMBER = 1208,
    IDC_NUMBER_SPIN = 1209,
    IDC_PLAYER_TEMPLATE = 1210,
    IDC_NPC_TEMPLATE = 1211,

    // Paste and new-name dialogs (1105 is their label).
    IDC_NEW_NAME = 1205,
    IDC_OVERWRITE = 1213,
    IDC_AS_NEW_NAME = 1214,

    // Tree commands.
    ID_ADD_CHILD_PLAYER = 32787,
    ID_ADD_CHILD_NPC = 32788,
    ID_ADD_NEXT_PLAYER = 32789,
    ID_ADD_NEXT_NPC = 32790,
    ID_COPY = 32791,
    ID_CUT = 32793,
    ID_PASTE = 32795,
    ID_PASTE_AS_NEXT = 32796,
    ID_ADD_FOLDER = 32799,
    ID_RENAME_FOLDER = 32801,
    ID_DELETE = 32778,
};

// Registration of the templates above, each only when it is not registered
// yet: the small dialogs (137, 140, 141), and those with the page's own
// (102, menu 139, the tree's icons).
void RegisterReplyDialogTemplates();
void RegisterReplyPageResources();
