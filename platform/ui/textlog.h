// The texts the user is shown, written for the program's tests: each menu
// that opens, each dialog and property page that shows, and where the menu
// bar's titles lie, one line each to the file that LV_UI_TEXTLOG names
// (nothing is written without it).
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"

#include <utility>
#include <vector>

class CWnd;
struct HMENU__;

namespace NUi {

// Whether the texts are written at all.
bool TextLogEnabled();
// "menu" and the menu's item texts, "|" between them ("-" a separator,
// submenus in brackets).
void TextLogMenu(const HMENU__& menu);
// KIND ("dialog", "page"), the window's own text, how many child windows
// show and the texts of the labels and buttons among them, "|" between
// them.
void TextLogWindow(const char* kind, CWnd* wnd);
// "titles" and a menu bar's titles, each its rectangle in its window
// (left top right bottom) and its text, "|" between them.
void TextLogTitles(const std::vector<std::pair<CRect, CString>>& titles);

} // namespace NUi
