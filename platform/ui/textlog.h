// The texts the user is shown, written for the program's tests: each menu
// that opens, each dialog and property page that shows, and where the menu
// bar's titles lie, one line each to the file that LV_UI_TEXTLOG names
// (nothing is written without it).
#pragma once

#include "platform/cstring.h"
#include "platform/geometry.h"

#include <string>
#include <utility>
#include <vector>

class CWnd;
struct HMENU__;

namespace NUi {

// Whether the texts are written at all.
bool TextLogEnabled();
// "menu" and the menu's item texts, "|" between them ("-" a separator,
// submenus in brackets, a greyed or checked item's state in braces after
// its text: "&Grid{greyed,checked}").
void TextLogMenu(const HMENU__& menu);
// The line that TextLogMenu writes for the menu.
std::string TextLogMenuLine(const HMENU__& menu);
// KIND ("dialog", "page"), the title the user sees (a dialog's caption,
// empty without a caption bar; a page's tab), how many child windows show
// and the texts of the labels and buttons among them, "|" between them.
void TextLogWindow(const char* kind, CWnd* wnd);
// KIND ("titles" of a menu bar, "items" of a popup) and where the entries
// lie, each its rectangle in its window (left top right bottom) and its
// text, "|" after each.
void TextLogPlaces(const char* kind, const std::vector<std::pair<CRect, CString>>& places);

} // namespace NUi
