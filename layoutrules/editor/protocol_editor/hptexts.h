// The texts and numbers the protocol editor makes of the values of its
// controls: the name and type of a chosen window setting, a patient
// orientation from row and column letters, and the entries of the list of
// DICOM tags offered for hang criteria, each with the modalities that use it.
#pragma once

#include "basecraft/rg.h"
#include "modelcore/windowlevel.h"
#include "platform/cstring.h"
#include "platform/ui/uitypes.h"
#include "tagstream/tag.h"

class CComboBox;
class CWnd;

// One entry of the editor's tag list: a tag and the modalities for which
// the protocols use it, in the order they were collected.
class CHPTagModalities {
public:
    // The tag's description, then the modalities in parentheses, joined by
    // commas, when there are any.
    CString GetText() const;

    NDcm::CTag m_tag;
    RG<CString> m_modalities;
};

namespace NUIHPTexts {

// Of the window choices 0 (automatic), 1 (full range) and 2 (the values
// typed): "Auto", "FullRange", "SpecifiedValue"; empty for any other.
CString GetWindowLevelName(int choice);
// WT_AUTO, WT_FULL_RANGE and WT_DERIVED for the same choices; WT_NONE else.
EDWindowType GetWindowLevelType(int choice);
// "row\column" from the window texts of the two controls when they are
// patient-orientation letters of perpendicular directions; empty otherwise.
CString GetOrientationText(CWnd& rowLetters, CWnd& columnLetters);
// Appends to into's modalities those of from it lacks (exact comparison).
void MergeModalities(CHPTagModalities& into, const CHPTagModalities& from);
// Appends an item carrying the data.
void AddComboItem(CComboBox& comboBox, const CString& text, DWORD_PTR data);

} // namespace NUIHPTexts
