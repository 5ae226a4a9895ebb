#pragma once
// Resource and control ids of the main window, the About box and the message box. The dialogs
// of the COM port and of the updates keep theirs in DialogIds.h (500 and up).

// Resources.
#define IDI_PROGRAM 1
#define IDR_PROGRAM_PNG 110
#define IDR_SPLASH_PNG 111

// Commands: the menu items and the toolbar buttons that do the same.
#define IDM_OPEN 200
#define IDM_GET_FIRMWARE 201
#define IDM_EXIT 202
#define IDM_START 203
#define IDM_COM_PORT 204
#define IDM_ABOUT 205

// The main window's controls.
#define IDC_TOOLBAR 300
#define IDC_IMAGE1 301
#define IDC_LABEL5 302
#define IDC_LABEL1 303
#define IDC_EDIT1 304
#define IDC_PANEL2 305
#define IDC_LABEL2 306
#define IDC_LABEL3 307
#define IDC_LABEL4 308
#define IDC_STATUSBAR 309
#define IDC_TOOLTIP 310

// The About box's controls.
#define IDC_ABOUT_PANEL 400
#define IDC_ABOUT_ICON 401
#define IDC_ABOUT_VERSION 402
#define IDC_ABOUT_COPYRIGHT 403
#define IDC_ABOUT_COMMENTS 404

// The message box's controls (its buttons are IDOK and IDCANCEL).
#define IDC_BOX_ICON 450
#define IDC_BOX_TEXT 451
