/*
 * Turns choices and control contents of the protocol editor into texts, types and list entries.
 * The free functions keep no state, and an unusable input gives an empty text or WT_NONE.
 */
#include "layoutrules/editor/protocol_editor/hptexts.h"

#include "basecraft/strutil.h"
#include "basecraft/vecmath.h"
#include "pixelvane/patorient.h"
#include "platform/ui/controls.h"
#include "tagwidgets/translator.h"

#include <cmath>

CString CHPTagModalities::GetText() const {
    CString modalities = NGStrUtil::Join(m_modalities, L",");
    // CT and MR become "(CT,MR)", attached to the description without a space.
    if (!modalities.IsEmpty()) modalities = L"(" + modalities + L")";
    return NVevavAzo::GetTagDescription(m_tag) + modalities;
}

namespace NUIHPTexts {

CString GetWindowLevelName(int choice) {
    switch (choice) {
    case 0: return L"Auto";
    case 1: return L"FullRange";
    case 2: return L"SpecifiedValue";
    default: return CString();
    }
}

// The cases must stay in step with GetWindowLevelName.
EDWindowType GetWindowLevelType(int choice) {
    switch (choice) {
    case 0: return WT_AUTO;
    case 1: return WT_FULL_RANGE;
    case 2: return WT_DERIVED;
    default: return WT_NONE;
    }
}

CString GetOrientationText(CWnd& rowLetters, CWnd& columnLetters) {
    CString row, column;
    rowLetters.GetWindowText(row);
    columnLetters.GetWindowText(column);
    CPatientOrientation orientation;
    if (!orientation.Init(row, column)) return CString();
    CVector rowVector, columnVector;
    orientation.GetVectors(&rowVector, &columnVector, true);
    // Perpendicular directions have an inner product of 0, and the tolerance absorbs rounding. L
    // with P gives "L\P"; L with R are opposite and give an empty text.
    if (std::fabs(Inner(rowVector, columnVector)) >= 1e-6) return CString();
    return row + L"\\" + column;
}

void MergeModalities(CHPTagModalities& into, const CHPTagModalities& from) {
    for (const CString& modality : from.m_modalities) {
        bool found = false;
        for (const CString& own : into.m_modalities) found = found || own == modality;
        // An added modality is seen by the later passes, so a duplicate within from is added once.
        if (!found) into.m_modalities.Add(modality);
    }
}

void AddComboItem(CComboBox& comboBox, const CString& text, DWORD_PTR data) {
    const int index = comboBox.AddString(text);
    // AddString returns a negative value on failure. Otherwise it gives the item's actual
    // position, so the data lands on the right item even in a sorted list.
    if (index >= 0) comboBox.SetItemData(index, data);
}

} // namespace NUIHPTexts
