// CZoomPreset: one zoom factor the user can pick in a viewport's zoom
// submenu, with the name it is shown and stored under ("2" twice the fitted
// size, "2:1" two screen pixels per image pixel). CUIZoomPresetMgr: the
// process-wide sorted list of them with a current selection and a change
// stamp that toolbars and menus poll.
#pragma once

#include "basecraft/ostreltick.h"
#include "basecraft/rg.h"
#include "pixelvane/orient.h"
#include "platform/cstring.h"

#include <memory>

class CGKey;

class CZoomPreset {
public:
    // Invalid, empty name, zoom {type 0, factor 1.0}.
    CZoomPreset();
    // Named from the zoom; valid when the zoom has a name (types 1 and 2
    // with a factor above 0).
    explicit CZoomPreset(const CVZoom& zoom);
    // Parsed from the name, which is then written again from the zoom
    // ("1 : 1" becomes "1:1", "3:2" becomes "1.50:1"); valid when both work.
    explicit CZoomPreset(const CString& name);
    CZoomPreset(const CZoomPreset&) = default;
    CZoomPreset& operator=(const CZoomPreset&) = default;
    ~CZoomPreset() = default;

    bool IsValid() const { return m_bValid; }
    CString GetName() const { return m_strName; }
    const CVZoom& GetZoom() const { return m_zoom; }
    // The name is one of the built-in names (exact text).
    bool IsDefault() const;

    // The built-in names, one per line in list order.
    static const wchar_t* GetDefaultNames();

private:
    bool IsIntegerValue() const;
    bool NameToFactorAndType();
    bool FactorAndTypeToName();

    bool m_bValid = false;
    CString m_strName;
    CVZoom m_zoom;
};

class CUIZoomPresetMgr {
public:
    // The one manager of the process, made on first use.
    static CUIZoomPresetMgr* Instance();

    CUIZoomPresetMgr();
    CUIZoomPresetMgr(const CUIZoomPresetMgr&) = delete;
    CUIZoomPresetMgr& operator=(const CUIZoomPresetMgr&) = delete;
    ~CUIZoomPresetMgr();

    int GetPresetCount() const { return m_presets.GetSize(); }
    const CZoomPreset& GetPreset(int index) const { return m_presets[index]; }

    int GetCurSel() const { return m_nCurSel; }
    // Selects by index; an index outside the list clears the selection.
    // The (possibly -1) index; the change stamp stays.
    int SetCurSel(int index);
    // Selects the entry of an equal zoom (-1 when none) and marks a change;
    // its position.
    int SetCurSel(const CZoomPreset& preset);
    // Position of the entry with an equal zoom, -1 when none.
    int GetCurPos(const CZoomPreset& preset) const;
    bool IsSel(const CZoomPreset& preset) const;

    // Inserts in order (type, then factor) unless an equal zoom is listed;
    // either way the entry becomes the selection. Its index.
    int InsertSorted(const CZoomPreset& preset);
    // Appends unsorted, without marking a change.
    void AddPreset(const CZoomPreset& preset);
    void RemovePreset(int index);

    // The built-in presets plus those of the multi-string "ZoomPresets" of
    // the key; registry failures are logged, never returned. Both return 1.
    int Load(const CGKey& key);
    int Save(const CGKey& key);

    // True once per change for each observer's own stamp, which it updates.
    bool HasChanged(COstrelTick* stamp) const;

private:
    void MarkChanged();

    RG<CZoomPreset> m_presets;
    int m_nCurSel = -1;
    COstrelTick m_tickChanged;
};
