// Dialog templates as data: the dialog's style, caption, font and place in
// dialog units, and its controls with class, id, text, style and place.
// The resource loader fills them from the language bundles and hands them
// out by id; the layer lays them out from the font's metrics.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/uitypes.h"

#include <functional>
#include <memory>
#include <vector>

constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_CONTROL = 0x400;
constexpr DWORD DS_CENTER = 0x800;

struct CDialogItemTemplate {
    CString className; // "Button", "Static", "Edit", "ComboBox", "ListBox" or a registered class
    UINT id = 0;
    CString text;
    DWORD style = 0; // WS_CHILD is implied
    DWORD exStyle = 0;
    CRect rect; // dialog units: x, y, x + cx, y + cy
};

struct CDialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    CRect rect; // dialog units
    CString caption;
    CString fontFace; // empty: the layer's default dialog font
    int pointSize = 8;
    LONG weight = 400;
    bool italic = false;
    std::vector<CDialogItemTemplate> items;

    bool HasItem(UINT id) const;
};

namespace NUi {

// Where templates come from by id: null when none is known.
using TemplateFinder = std::function<std::shared_ptr<const CDialogTemplate>(UINT id)>;
// Replaces the finder, asked before the built-in table of
// RegisterDialogTemplate; null leaves the table alone.
void SetTemplateFinder(TemplateFinder finder);
std::shared_ptr<const CDialogTemplate> FindDialogTemplate(UINT id);
// The built-in table, for programs and tests that make their templates in code.
void RegisterDialogTemplate(UINT id, CDialogTemplate dialogTemplate);

// The layout of dialog units in pixels for a font: the average width of
// the letters and the font's height, the base units of one dialog unit
// (4 horizontal and 8 vertical units per base unit).
CSize GetDialogBaseUnits(const CDialogTemplate& dialogTemplate);
CRect MapDialogRect(const CRect& units, CSize baseUnits);

} // namespace NUi
