// Dock states: one record per control bar of a frame (where it docks or
// floats, whether it shows) and the list of them that a frame saves to the
// registry and applies again. Records are copied between frames that show
// the same bars, so every member but the bar itself copies.
#pragma once

#include "platform/cstring.h"
#include "platform/registry.h"
#include "platform/ui/uitypes.h"

#include <functional>
#include <memory>
#include <vector>

class CWnd;

// Ids of the four dock bars of a frame, of its status bar and of the pane
// that fills what the bars leave.
constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
constexpr UINT AFX_IDW_DOCKBAR_FLOAT = 0xE81F;
constexpr UINT AFX_IDW_STATUS_BAR = 0xE801;
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

// Control-bar styles: the sides a bar or frame docks on, the borders a dock bar draws.
constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
constexpr DWORD CBRS_BORDER_TOP = 0x0200;
constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP;

// The kit's extra state of a bar; kinds of bars derive their own.
class SECControlBarInfoEx {
public:
    virtual ~SECControlBarInfoEx() = default;
    // A copy of the same kind, for copying records between frames.
    virtual std::unique_ptr<SECControlBarInfoEx> Clone() const { return std::make_unique<SECControlBarInfoEx>(*this); }
    // Its members in the bar's section of a saved state; true when done.
    virtual BOOL LoadState(HKEY section) {
        (void)section;
        return TRUE;
    }
    virtual BOOL SaveState(HKEY section) const {
        (void)section;
        return TRUE;
    }
};

// Where one bar is and how it shows.
class SECControlBarInfo {
public:
    SECControlBarInfo() = default;
    explicit SECControlBarInfo(UINT barId) : m_nBarID(barId) {}
    SECControlBarInfo(const SECControlBarInfo& other);
    SECControlBarInfo& operator=(const SECControlBarInfo& other);
    SECControlBarInfo(SECControlBarInfo&&) noexcept = default;
    SECControlBarInfo& operator=(SECControlBarInfo&&) noexcept = default;
    ~SECControlBarInfo();

    // Takes every member of other but the bar, with or without its visibility.
    void CopyDockingData(const SECControlBarInfo& other, bool withVisibility = true);
    // Equal docking data (the bar and the extra state aside).
    bool SamePlace(const SECControlBarInfo& other) const;

    UINT m_nBarID = 0;
    CWnd* m_pBar = nullptr; // the bar the record describes; not docking data
    BOOL m_bVisible = TRUE;
    BOOL m_bFloating = FALSE;
    BOOL m_bHorz = TRUE;
    // Docked: the dock bar, the row (0 at the frame's edge), the column
    // within the row, the bar's share of the row's length and the row's
    // thickness (height of a top or bottom row, width of a side one).
    UINT m_nDockBarID = AFX_IDW_DOCKBAR_BOTTOM;
    int m_nRow = 0;
    int m_nColumn = 0;
    float m_fPctWidth = 1.0f;
    int m_nHeight = 180;
    // Floating: the top-left corner of its floating frame (screen coordinates).
    CPoint m_pointPos;
    // The last place docked (dock bar, rectangle in its coordinates) and floating (screen rectangle).
    UINT m_nMRUDockID = 0;
    CRect m_rectMRUDockPos;
    CRect m_rectMRUFloatPos;
    // Bars held by this one (a dock bar's contents).
    std::vector<UINT> m_arrBarID;
    std::unique_ptr<SECControlBarInfoEx> m_pBarInfoEx;
};

// The docking layout of a frame: its bars' records, saved under a name as a
// "<name>-Summary" key with the count and one "<name>-Bar<i>" key per bar,
// all below a parent key the caller opens (the application's key of dock
// states).
class SECDockState {
public:
    SECDockState() = default;
    SECDockState(const SECDockState& other) = default;
    SECDockState& operator=(const SECDockState& other) = default;
    virtual ~SECDockState() = default;

    // Writes the bars' keys, then the summary, then removes the keys of bars
    // an earlier save under the name held beyond this one's count.
    virtual BOOL SaveState(HKEY parent, const CString& name) const;
    // Replaces the records with those stored under the name; false (records
    // untouched) when no summary is stored. A bar key that is missing or has
    // no id is passed over.
    virtual BOOL LoadState(HKEY parent, const CString& name);
    // Whether a summary is stored under the name.
    static bool IsStored(HKEY parent, const CString& name);
    void Clear() { m_arrBarInfo.clear(); }

    SECControlBarInfo* Find(UINT barId);
    const SECControlBarInfo* Find(UINT barId) const;

    std::vector<SECControlBarInfo> m_arrBarInfo;
    // Makes the extra state of a bar being loaded (none: it has none).
    std::function<std::unique_ptr<SECControlBarInfoEx>(UINT barId)> m_fnCreateInfoEx;
};

namespace NUi {

// Integers in a section, as the kit's profile functions keep them.
int GetProfileInt(HKEY section, const wchar_t* entry, int defaultValue);
BOOL WriteProfileInt(HKEY section, const wchar_t* entry, int value);
// Texts likewise; false (text untouched) when the entry is missing or no text.
BOOL GetProfileString(HKEY section, const wchar_t* entry, CString* text);
BOOL WriteProfileString(HKEY section, const wchar_t* entry, const CString& text);

// When the key name below user is missing or has no sub-keys (no state of
// that application saved yet), copies every value and sub-key of machine
// (the machine layer's key of dock states) into user; true only when it copied.
bool CopyDockStatesWhenEmpty(HKEY machine, HKEY user, const CString& name);
// Makes the key name below to an exact copy of the key name below from
// (the user's dock states becoming the machine's defaults): what to held
// there before goes. All or nothing; false when from has no such key.
bool ReplaceDockStates(HKEY from, HKEY to, const CString& name);

} // namespace NUi
