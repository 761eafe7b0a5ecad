/*
 * Fills four toolbar combo boxes from the state of the active viewport and its image. Each
 * UpdateContents reads that state afresh, so it may be called again and again. The filter box
 * builds a list of id and text pairs and lets SetComboItems compare it with what is shown, while
 * the key note box is refilled on every call. The selection of a list the user has dropped down is
 * left alone, since a change would disturb the choice being made.
 */
#include "toolsuite/controls/combobtnlists.h"

#include "toolsuite/controls/toolbarbuttons.h"
#include "toolsuite/toolsuiteids.h"

#include "common/desktop/lvaccessors.h"
#include "common/imagesettings/lvfiltermgr.h"
#include "common/imagesettings/lvfilterset.h"
#include "common/services/moduleprotocol.h"
#include "common/services/systeminfo.h"
#include "modelcore/codeditem.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "paneforge/framework/desktop.h"
#include "paneforge/viewing/viewingarea.h"
#include "paneforge/viewing/viewingmgr.h"
#include "paneforge/viewing/viewport.h"
#include "pixelvane/contextloader.h"
#include "pixelvane/filter.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/controls.h"
#include "tagwidgets/displayconv.h"
#include "widgetry/msgstr.h"
#include "widgetry/txttranslator.h"

#include <new>

SECButtonClass classCLVComboBtnFilter = {"CLVComboBtnFilter", &CLVComboBtnFilter::CreateButton};
SECButtonClass classCLVComboBtnMaskType = {"CLVComboBtnMaskType", &CLVComboBtnMaskType::CreateButton};
SECButtonClass classCLVComboBtnPresState = {"CLVComboBtnPresState", &CLVComboBtnPresState::CreateButton};
SECButtonClass classCLVComboBtnKeyNote = {"CLVComboBtnKeyNote", &CLVComboBtnKeyNote::CreateButton};

namespace {

// Content Label, and Concept Name Code Sequence (whose translations go by context group and concept).
constexpr NDcm::CTag kContentLabel(0x0070, 0x0080);
constexpr NDcm::CTag kConceptName(0x0040, 0xA043);

CVImageContext* ActiveImageContext() {
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    return viewport ? viewport->GetImageContext() : nullptr;
}

// Used both to add a row and to look one up, so the two texts are built alike; a null loader gives
// an empty text.
CString LoaderText(const IVContextLoader* loader) {
    return loader ? NVevavAzo::GetDisplayString(kContentLabel, loader->GetLabel()) : CString();
}

void Redraw(CComboBox* combo) { combo->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

} // namespace

namespace NLVComboItems {

// Brings the box to the given rows with as little repainting as possible. The selection is an
// index into items, or -1 for no row.
void SetComboItems(CComboBox* combo, const CItems& items, int selection) {
    if (!combo || !combo->GetSafeHwnd() || combo->GetDroppedState()) return;
    if (items.empty()) {
        combo->EnableWindow(FALSE);
        combo->SetCurSel(-1);
        return;
    }
    // A row counts as unchanged only if both its id and its text match, so two filters with the
    // same name but different ids still cause a rebuild. The loop stops at the first difference.
    bool same = combo->GetCount() == static_cast<int>(items.size());
    for (int i = 0; same && i < combo->GetCount(); ++i) {
        CString text;
        combo->GetLBText(i, text);
        same = combo->GetItemData(i) == items[static_cast<std::size_t>(i)].first &&
               text == items[static_cast<std::size_t>(i)].second;
    }
    if (!same) {
        combo->EnableWindow(items.size() >= 2 ? TRUE : FALSE);
        // Drawing is off while the rows are replaced, so the box does not flicker through
        // half-filled states. Turning it on again does not by itself repaint what changed, hence
        // the Redraw that follows.
        combo->SendMessage(WM_SETREDRAW, FALSE);
        combo->ResetContent();
        // AddString returns the row the text landed in, and the id is attached to that row, which
        // keeps the pair together.
        for (const auto& [data, text] : items) combo->SetItemData(combo->AddString(text), data);
        combo->SetCurSel(selection);
        combo->SendMessage(WM_SETREDRAW, TRUE);
        Redraw(combo);
    } else if (combo->GetCurSel() != selection) {
        combo->SetCurSel(selection);
        Redraw(combo);
    }
}

// Rebuilds the list without comparing it first. A result of 0 can mean a study without key notes,
// no study at all, or a call that left the box untouched because it was dropped down or had no
// window.
int FillKeyNoteCombo(CComboBox* combo) {
    if (!combo || !combo->GetSafeHwnd() || combo->GetDroppedState()) return 0;
    combo->ResetContent();
    const CVImageContext* context = ActiveImageContext();
    CDStudy* study = context ? context->GetStudy() : nullptr;
    if (!study) {
        combo->SetCurSel(-1);
        combo->EnableWindow(FALSE);
        return 0;
    }
    combo->EnableWindow(TRUE);
    CUIViewingMgr* mgr = NLVAccessors::GetViewingMgr();
    const CDKeyNote* active = mgr ? mgr->GetActiveKeyNote(study) : nullptr;
    for (int i = 0; i < study->GetKeyNoteCount(); ++i) {
        CDKeyNote* note = study->GetKeyNote(i);
        // Stays empty for a null note or a title without a meaning. Such a note still gets its
        // row, so the box has one row for each key note of the study.
        CString text;
        if (note && note->IsEmpty()) {
            text = CUIMsgStr(NToolSuiteIds::kTextEmptyKeyNote, 0).ToString();
        } else if (note) {
            const CDCodedItem title = note->GetLabel();
            if (!title.m_codeMeaning.IsEmpty()) {
                // The translation is found by context group 7010 and the concept.
                const CString key = CString(L"7010\\") + title.m_codingSchemeDesignator + L"\\" +
                                    title.m_codingSchemeVersion + L"\\" + title.m_codeValue + L"\\" +
                                    title.m_codeMeaning;
                // The key joins context group, scheme, version, code value and meaning with
                // backslashes. Scheme DCM, no version, value 113000 and meaning "Of Interest" give
                // 7010\DCM\\113000\Of Interest; the empty version keeps its place as two
                // backslashes in a row.
                text = NVevavAzo::GetDisplayString(kConceptName, key);
                const CString description = note->GetDescription();
                if (!description.IsEmpty()) text += L", " + description;
            }
        }
        const int index = combo->AddString(text);
        // The row carries the note's plain address and keeps no hold on the note, so it is good
        // only while the note lives.
        combo->SetItemData(index, reinterpret_cast<DWORD_PTR>(note));
        // The test for null matters: with no active note, active is null too, and a null note
        // would otherwise be selected.
        if (note && note == active) combo->SetCurSel(index);
    }
    return study->GetKeyNoteCount();
}

} // namespace NLVComboItems

// ---- filters ------------------------------------------------------------------------------

CLVComboBtnFilter::CLVComboBtnFilter() { m_nWidth = kWidth; }

// A failed allocation gives null instead of an exception, so whoever calls the factory has to
// expect null.
SECStdBtn* CLVComboBtnFilter::CreateButton() { return new (std::nothrow) CLVComboBtnFilter; }

SECButtonClass* CLVComboBtnFilter::GetButtonClass() const { return &classCLVComboBtnFilter; }

// Row 0 is the reset entry, and filter i of the image's set takes row i + 1.
void CLVComboBtnFilter::UpdateContents() {
    const CVImageContext* context = ActiveImageContext();
    const CDImage* image = context ? context->GetImage() : nullptr;
    if (!image) {
        NLVComboItems::SetComboItems(this, {}, -1);
        return;
    }
    CLVFilterMgr* filters = CLVFilterMgr::Instance();
    const CLVFilterSet* set = filters->FindFilterSet(image);
    const ref_ptr<const CVFilter> applied = context->GetFilter();
    const CTxtTranslator* translator = CTxtTranslator::Instance();
    NLVComboItems::CItems items;
    items.emplace_back(filters->GetFilterResetId(), translator->GetDisplayString(L"Reset", L"Filter"));
    // With no filter applied the reset row is chosen. An applied filter starts at -1 and stays
    // there if the set does not contain it, so the box then shows no choice.
    int selection = applied ? -1 : 0;
    for (int i = 0; set && i < set->GetCount(); ++i) {
        const CVFilter* filter = set->GetFilter(i);
        // A null filter still takes a row, because skipping it would break the i + 1 relation
        // between set and list.
        items.emplace_back(set->GetFilterId(i),
                           translator->GetDisplayString(filter ? filter->GetFilterName() : CString(), L"Filter"));
        // Compares the filter objects themselves, not their names. If the second of three filters
        // is applied, i is 1 and row 2 is selected.
        if (filter && filter == applied.get()) selection = i + 1;
    }
    NLVComboItems::SetComboItems(this, items, selection);
}

// ---- mask type -------------------------------------------------------------------------------

SECStdBtn* CLVComboBtnMaskType::CreateButton() { return new (std::nothrow) CLVComboBtnMaskType; }

SECButtonClass* CLVComboBtnMaskType::GetButtonClass() const { return &classCLVComboBtnMaskType; }

void CLVComboBtnMaskType::UpdateContents() {
    if (!GetSafeHwnd()) return;
    const CVImageContext* context = ActiveImageContext();
    if (!context || context->GetShutterState() == NVAnnot::SHUTTER_NONE) {
        NLVComboItems::SetComboItems(this, {}, -1);
        return;
    }
    // The two rows are added once and then kept, since the empty case above clears only the
    // selection. Their order is binding: the viewport's mask type is used below directly as the
    // row number, so type 0 must be the shutter and type 1 the inverted region.
    if (GetCount() == 0) {
        AddString(CUIMsgStr(NToolSuiteIds::kTextMaskShutter, 0).ToString());
        AddString(CUIMsgStr(NToolSuiteIds::kTextMaskInvertedRoi, 0).ToString());
    }
    // A shuttered image makes the list usable again, which the empty case disabled.
    EnableWindow(TRUE);
    // Comes after the rows and the enabling, so an open list only keeps its selection from being
    // moved.
    if (GetDroppedState()) return;
    ILVSystemInfo_01* info = CSystemInfo::Instance();
    CUIDeskTop* desktop = info ? info->GetActiveDeskTop() : nullptr;
    CUIViewingArea* area = desktop ? desktop->GetViewingArea() : nullptr;
    CUIViewport* viewport = area ? area->GetActiveViewport() : nullptr;
    if (!viewport) return;
    const int type = viewport->GetMaskType();
    if (GetCurSel() != type) SetCurSel(type);
}

// ---- presentation states ------------------------------------------------------------------------

SECStdBtn* CLVComboBtnPresState::CreateButton() { return new (std::nothrow) CLVComboBtnPresState; }

SECButtonClass* CLVComboBtnPresState::GetButtonClass() const { return &classCLVComboBtnPresState; }

// Does nothing while the list is open.
void CLVComboBtnPresState::UpdateContents() {
    if (!GetSafeHwnd() || GetDroppedState()) return;
    CUIViewport* viewport = NLVAccessors::GetActiveViewport();
    if (!viewport) {
        ResetContent();
        return;
    }
    RGR<IVContextLoader> loaders;
    NLVAccessors::GetContextLoaders(&loaders, viewport);
    // Nothing to choose while the viewport has no loader.
    EnableWindow(loaders.GetSize() > 0 ? TRUE : FALSE);
    const ref_ptr<IVContextLoader> current = NLVAccessors::GetContextLoader(viewport);
    if (current && GetCount() == loaders.GetSize()) {
        const int found = FindStringExact(-1, LoaderText(current.get()));
        if (found >= 0) {
            SetCurSel(found);
            return;
        }
    }
    ResetContent();
    // Remains -1, which selects no row, when the viewport has no current loader or its loader is
    // not in the list.
    int selection = -1;
    for (int i = 0; i < loaders.GetSize(); ++i) {
        IVContextLoader* loader = loaders[i];
        const int index = AddString(LoaderText(loader));
        SetItemData(index, reinterpret_cast<DWORD_PTR>(loader));
        // Takes the row AddString reported rather than i, so the right row is chosen wherever the
        // text was placed.
        if (loader && loader == current.get()) selection = index;
    }
    SetCurSel(selection);
}

// ---- key notes ---------------------------------------------------------------------------------

SECStdBtn* CLVComboBtnKeyNote::CreateButton() { return new (std::nothrow) CLVComboBtnKeyNote; }

SECButtonClass* CLVComboBtnKeyNote::GetButtonClass() const { return &classCLVComboBtnKeyNote; }

void CLVComboBtnKeyNote::UpdateContents() { NLVComboItems::FillKeyNoteCombo(this); }
