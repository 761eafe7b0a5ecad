// The hang criteria and the time order of the protocol editor: the DICOM
// tags the protocols use, with the modalities that use them, and the two
// miniature modes that give an area a criterion or a time order.
#include "layoutrules/editor/protocol_editor/dlghpeditor.h"

#include "basecraft/strutil.h"
#include "layoutrules/dicominfo.h"
#include "layoutrules/editor/protocol_editor/hpeditorids.h"
#include "layoutrules/editor/protocol_editor/hptexts.h"
#include "layoutrules/hangcriteria.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/treedef.h"
#include "widgetry/msgstr.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace NHPEditorIds;

void CUIDlgHPEditor::FillTagList() {
    std::vector<CHPTagModalities> entries;
    for (const CVDICOMInfo* info : m_tagInfos) {
        CHPTagModalities entry;
        entry.m_tag = NDcm::CTag(static_cast<unsigned int>(info->GetDICOMTag()));
        if (info->GetModality() != L"Default") entry.m_modalities.Add(info->GetModality());
        entries.push_back(entry);
    }
    // Stable, so that a tag's modalities keep the order they were read in.
    std::stable_sort(entries.begin(), entries.end(), [](const CHPTagModalities& a, const CHPTagModalities& b) {
        return a.m_tag.GetValue() < b.m_tag.GetValue();
    });
    for (std::size_t i = 1; i < entries.size();) {
        if (entries[i].m_tag == entries[i - 1].m_tag) {
            NUIHPTexts::MergeModalities(entries[i - 1], entries[i]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    CComboBox& combo = Combo(kTag);
    for (const CHPTagModalities& entry : entries) NUIHPTexts::AddComboItem(combo, entry.GetText(), entry.m_tag);
    combo.SetCurSel(0);
}

void CUIDlgHPEditor::FillCriteriaCombos() {
    const unsigned int operators[] = {19671, 19672, 19673, 19674, 19675, 19676};
    for (int i = 0; i < 6; ++i) NUIHPTexts::AddComboItem(Combo(kOperator), CUIMsgStr(operators[i], 0), i);
    Combo(kOperator).SetCurSel(0);
    const struct {
        unsigned int text;
        ETimeOrderValue value;
    } orders[] = {
        {19651, MOST_RECENT},         {19652, LEAST_RECENT},        {19653, SECOND_MOST_RECENT},
        {19654, SECOND_LEAST_RECENT}, {19655, THIRD_MOST_RECENT},   {19656, THIRD_LEAST_RECENT},
        {19657, FOURTH_MOST_RECENT},  {19658, FOURTH_LEAST_RECENT},
    };
    for (const auto& order : orders) NUIHPTexts::AddComboItem(Combo(kTimeOrder), CUIMsgStr(order.text, 0), order.value);
    Combo(kTimeOrder).SetCurSel(0);
}

bool CUIDlgHPEditor::AddCriterion(const SClick& click) {
    // One value a line, whichever line ends the edit gives.
    CString text = m_criteriaValues;
    NGStrUtil::InsertCRs(&text);
    RG<CString> values;
    NGStrUtil::Split(&values, text, L"\r\n");
    CComboBox& tags = Combo(kTag);
    // (The item data, not Selected: a tag of a group from 8000 on is no positive int.)
    const unsigned long tag =
        tags.GetCurSel() < 0 ? NDcm::CTag::kUndefined : static_cast<unsigned long>(tags.GetItemData(tags.GetCurSel()));
    auto criterion =
        std::make_unique<CVHangCriteria>(tag, static_cast<CVHangCriteria::EOperator>(Selected(kOperator)), values);
    CString reason;
    if (!criterion->IsValid(&reason)) {
        *click.detail = CUIMsgStr(19697, 1) << reason;
        return false;
    }
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    if (!info || !info->AddDICOMCriteria(criterion.get(), click.detail)) return false;
    criterion.release(); // the area's now
    return true;
}

bool CUIDlgHPEditor::ApplyTimeOrder(const SClick& click) {
    const int order = Selected(kTimeOrder);
    m_modified = true;
    CVHangInfo* info = FindHangInfo(click);
    return info && info->SetTimeCriteria(static_cast<ETimeOrderValue>(order), click.detail);
}
