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
