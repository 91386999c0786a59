// The look of everything the platform draws itself: menus, message boxes,
// dialogs and controls. Plain and flat; one place for every colour and
// every size so that the three stay consistent.
#pragma once

#include <windows.h>

namespace platform::win32::ui {

// Colours (COLORREF, 0x00BBGGRR).
constexpr COLORREF kFaceColor = RGB(240, 240, 240);      // dialogs, menus, buttons
constexpr COLORREF kWindowColor = RGB(255, 255, 255);    // lists, message text area
constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kDisabledTextColor = RGB(160, 160, 160);
constexpr COLORREF kSelectionColor = RGB(0, 120, 215);   // selected items
constexpr COLORREF kSelectionTextColor = RGB(255, 255, 255);
constexpr COLORREF kBorderColor = RGB(122, 122, 122);
constexpr COLORREF kLightBorderColor = RGB(204, 204, 204);
constexpr COLORREF kDefaultBorderColor = RGB(0, 120, 215);  // the default push button
constexpr COLORREF kHotBarItemColor = RGB(204, 228, 247);   // open menu-bar entry
constexpr COLORREF kScrollTrackColor = RGB(230, 230, 230);
constexpr COLORREF kScrollThumbColor = RGB(192, 192, 192);
constexpr COLORREF kWarningColor = RGB(250, 200, 30);
constexpr COLORREF kErrorColor = RGB(220, 40, 40);

// The menus' and message boxes' font: 9 points of the platform's sans face.
constexpr int kUiFontPoints = 9;
constexpr char kUiFontFace[] = "MS Shell Dlg";

// Menus (pixels).
constexpr int kBarItemPadding = 8;       // left and right of a bar entry's text
constexpr int kPopupItemHeight = 22;
constexpr int kPopupSeparatorHeight = 9;
constexpr int kPopupTextLeft = 28;       // room for a check mark
constexpr int kPopupShortcutGap = 32;    // between the text and its shortcut
constexpr int kPopupRightPadding = 20;
constexpr int kPopupMinWidth = 120;

// Message boxes (pixels).
constexpr int kBoxMargin = 24;
constexpr int kBoxIconSize = 32;
constexpr int kBoxIconGap = 12;
constexpr int kBoxButtonWidth = 88;
constexpr int kBoxButtonHeight = 26;
constexpr int kBoxButtonStrip = 48;      // grey strip under the text
constexpr int kBoxMinTextWidth = 160;
constexpr int kBoxMaxTextWidth = 600;

// Controls (pixels).
constexpr int kRadioSize = 13;
constexpr float kRadioDotRatio = 0.46f;  // the checked dot's radius over the mark's
constexpr int kComboArrowWidth = 17;    // the drop-down button at a combo box's right
constexpr int kComboTextMargin = 4;     // between a field's text and that button
constexpr int kListTextMargin = 4;      // left and right of a dropped list's text
constexpr int kListScrollBarWidth = 17;

}  // namespace platform::win32::ui
