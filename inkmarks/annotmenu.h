// CAnnotMenu: the pop-up menu of an annotation (font, line style, keep
// settings, show info, cut, copy, edit text, delete, as its kind offers
// them), owning its line-style and keep-settings submenus; with the bits
// that name the items and the command ids the viewport handles.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/menu.h"

#include <memory>

class CVAnnot;

namespace NVAnnot {

// Bits of an annotation kind's menu mask; other bits add no item.
enum EMenuItem : unsigned long {
    MENU_FONT = 0x002,
    MENU_LINE_STYLE = 0x004,
    MENU_KEEP_SETTINGS = 0x008, // only with MENU_FONT or MENU_LINE_STYLE
    MENU_SHOW_INFO = 0x010,
    MENU_EDIT_TEXT = 0x040, // only for kinds whose text is editable
    MENU_CUT = 0x080,
    MENU_COPY = 0x100,
    MENU_DELETE = 0x800,
};

// The menu masks of the kinds.
constexpr unsigned long kMenuMeasure = 0x098E;     // angle, COBB, distance
constexpr unsigned long kMenuProfile = 0x099E;     // the distance's plus show info
constexpr unsigned long kMenuProbe = 0x098A;       // no line style
constexpr unsigned long kMenuCutlineSet = 0x0008;
constexpr unsigned long kMenuPoint = 0x0002;
constexpr unsigned long kMenuRegionWindow = 0xFBCF;
constexpr unsigned long kMenuRegion = 0xFBFF;

// Commands of the menu.
enum EMenuCommand : UINT {
    ID_ANNOT_SHOW_INFO = 27101,
    ID_ANNOT_EDIT_TEXT = 27103,
    ID_ANNOT_DELETE = 27104,
    ID_ANNOT_CUT = 27105,
    ID_ANNOT_LINE_STYLE_FIRST = 27111, // plus the line style 0 to 4
    ID_ANNOT_LINE_STYLE_LAST = 27115,
    ID_ANNOT_COPY = 27120,
    ID_ANNOT_FONT = 27123,
    ID_ANNOT_KEEP_FOR_ALL = 27126,
    ID_ANNOT_KEEP_FOR_TYPE = 27127,
};

} // namespace NVAnnot

class CAnnotMenu : public CMenu {
public:
    // The items of the mask for the annotation; null (logged) when a menu
    // could not be made.
    static std::unique_ptr<CAnnotMenu> Create(unsigned long mask, const CVAnnot& annot);

    // Removes separators that open a menu, follow another or end it, in
    // every submenu too.
    static void TidySeparators(CMenu* menu);

private:
    CAnnotMenu() = default;
    bool Build(unsigned long mask, const CVAnnot& annot);
};
