/*
 * Maps the buttons and modifier keys of a click to a command id through a table indexed by their
 * flag bits. Load fills the table under the names GetValueName builds; until it succeeds,
 * GetAction returns 0 for every click.
 */
#include "paneforge/viewing/mouseclickmgr.h"

#include "basecraft/gkey.h"
#include "platform/ui/input.h"

CMouseClickMgr::CMouseClickMgr() = default;

CMouseClickMgr::~CMouseClickMgr() = default;

bool CMouseClickMgr::Load(const CGKey& key) {
    CGKey clicks;
    if (!clicks.OpenIfExists(key, L"MouseClicks")) return false;
    for (UINT index = 1; index < INDEX_COUNT; ++index)
        m_actions[index] = clicks.GetTagDWORD(GetValueName(index).GetString(), 0, false);
    return true;
}

UINT CMouseClickMgr::GetAction(UINT flags, bool dblClick) const {
    // Ctrl with a left double click gives 8 | 1 | 0x20 = 41, which Load read from
    // "CTRL_LEFT_DBLCLICK".
    const UINT index = flags | (dblClick ? DBLCLICK : 0);
    return index < INDEX_COUNT ? m_actions[index] : 0;
}

CString CMouseClickMgr::GetValueName(UINT index) {
    static const struct {
        UINT bit;
        const wchar_t* part;
    } parts[] = {{MK_CONTROL, L"CTRL"}, {MK_SHIFT, L"SHIFT"},   {MK_LBUTTON, L"LEFT"},
                 {MK_MBUTTON, L"MIDDLE"}, {MK_RBUTTON, L"RIGHT"}, {DBLCLICK, L"DBLCLICK"}};
    CString name;
    for (const auto& part : parts) {
        if (!(index & part.bit)) continue;
        if (!name.IsEmpty()) name += L"_";
        name += part.part;
    }
    return name;
}
