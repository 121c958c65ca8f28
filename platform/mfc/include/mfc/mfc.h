#pragma once
// The framework subset the editor's dialogs are written against.
//
// Index:
//   WinDef.h      types, messages, styles, notification codes
//   CString.h     the text type
//   Resources.h   dialog templates, menus, strings, icons as data
//   MessageMap.h  command and notification tables
//   Wnd.h         CWnd
//   Dialog.h      CDialog and data exchange
//   Controls.h    buttons, statics, edits, rich edits, combo boxes, spins, tabs
//   TreeCtrl.h    the tree control
//   ImageList.h   image lists and the drag image
//   Menu.h        menus
//   WinApp.h      the application object
//   FileDialog.h  file dialogs
//   Dc.h          painting
//   WinUser.h     capture, cursor, key state, metrics
//   Backend.h     display and responder below the facade
//   User.h        the user's input
#include "mfc/WinDef.h"
#include "mfc/CString.h"
#include "mfc/Resources.h"
#include "mfc/MessageMap.h"
#include "mfc/Wnd.h"
#include "mfc/Dialog.h"
#include "mfc/Controls.h"
#include "mfc/TreeCtrl.h"
#include "mfc/ImageList.h"
#include "mfc/Menu.h"
#include "mfc/WinApp.h"
#include "mfc/FileDialog.h"
#include "mfc/Dc.h"
#include "mfc/WinUser.h"
#include "mfc/Backend.h"
#include "mfc/User.h"
