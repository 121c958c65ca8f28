#pragma once
// The editor's resources (dialog templates, icons, strings), registered with
// the framework once at start-up, before the first dialog is built.
//
// Each dialog file registers its own; RegisterEditorResources calls them all.

void RegisterEditorResources();

// The application's: main dialog, About box, main icon, strings.
void RegisterDlgCommonResources();
// Each page file defines its own (DlgConversations.cpp, DlgQuests.cpp).
void RegisterDlgConversationsResources();
void RegisterDlgQuestsResources();
// The folder pictures of both pages' trees, one picture per icon id: 142 a
// closed folder, 143 an open one, and their drag variants 150 and 152.
void RegisterFolderPictures();
