#include "viewing/core/keynotelabels.h"

#include "basecraft/eventlog.h"
#include "basecraft/strutil.h"
#include "modelcore/codeditem.h"
#include "modelcore/keynote.h"
#include "tagstream/tag.h"
#include "tagwidgets/displayconv.h"
#include "tagwidgets/translator.h"
#include "widgetry/comboboxex.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace {

constexpr int kLogInvalidLine = 32209, kLogLineFormat = 32210, kLogNoLabels = 32211;
// Concept Name Code Sequence: the title of a key object selection.
const NDcm::CTag kTagConceptName(0x0040, 0xA043);
// The context group of key object selection document titles.
const wchar_t* const kTitleGroup = L"7010";

std::mutex g_buildLock;
std::atomic<RGQ<CDCodedItem>*> g_labels{nullptr};

// Freed when the library unloads.
struct CLabelsHolder {
    ~CLabelsHolder() { delete g_labels.exchange(nullptr); }
} g_holder;

} // namespace

namespace NKeyNoteLabels {

void Build(const RG<CString>& values, RGQ<CDCodedItem>* labels) {
    const int before = labels->GetSize();
    for (int i = 0; i < values.GetSize(); ++i) {
        RG<CString> parts;
        NGStrUtil::Split(&parts, values[i], L"\\");
        if (parts.GetSize() != 5) {
            NGEventLog::LogIf(NGEventLog::Error, kLogInvalidLine, [&] {
                return NGEventLog::CMessage(
                           L"%1: Translate.xml contained invalid line (%2) for tag %3 containing keynote labels")
                       << values[i] << (i + 1) << kTagConceptName.ToString();
            });
            NGEventLog::LogIf(NGEventLog::Error, kLogLineFormat, [] {
                return NGEventLog::CMessage(L"Format should be like <translation "
                                            L"dicom=\"7010\\[scheme]\\[version]\\[code]\\[meaning]\" "
                                            L"display=\"[meaning]\"/>");
            });
            continue;
        }
        if (parts[0] != kTitleGroup) continue;
        auto label = std::make_unique<CDCodedItem>();
        label->m_codingSchemeDesignator = parts[1];
        label->m_codingSchemeVersion = parts[2];
        label->m_codeValue = parts[3];
        label->m_codeMeaning = parts[4];
        labels->Add(std::move(label));
    }
    if (labels->GetSize() > before) return;
    NGEventLog::LogIf(NGEventLog::Error, kLogNoLabels, [] {
        return NGEventLog::CMessage(L"dcmTranslate.xml contained no valid keynote labels, adding one single default");
    });
    auto label = std::make_unique<CDCodedItem>();
    label->m_codingSchemeDesignator = L"DCM";
    label->m_codeValue = L"113000";
    label->m_codeMeaning = L"Of Interest";
    labels->Add(std::move(label));
}

const RGQ<CDCodedItem>& Get() {
    if (RGQ<CDCodedItem>* labels = g_labels.load(std::memory_order_acquire)) return *labels;
    const std::lock_guard<std::mutex> lock(g_buildLock);
    if (RGQ<CDCodedItem>* labels = g_labels.load(std::memory_order_acquire)) return *labels;
    RG<CString> values;
    NVevavAzo::GetDicomStrings(&values, kTagConceptName);
    auto labels = std::make_unique<RGQ<CDCodedItem>>();
    Build(values, labels.get());
    g_labels.store(labels.get(), std::memory_order_release);
    return *labels.release();
}

CString ToDicomValue(const CDCodedItem& label) {
    return CString(kTitleGroup) + L"\\" + label.m_codingSchemeDesignator + L"\\" + label.m_codingSchemeVersion +
           L"\\" + label.m_codeValue + L"\\" + label.m_codeMeaning;
}

void FillComboBox(CUIComboBoxEx* combo) {
    const RGQ<CDCodedItem>& labels = Get();
    for (int i = 0; i < labels.GetSize(); ++i) {
        const int index = combo->AddString(NVevavAzo::GetDisplayString(kTagConceptName, ToDicomValue(*labels[i])), 0);
        if (index >= 0) combo->SetItemData(index, reinterpret_cast<DWORD_PTR>(labels[i]));
    }
}

int Find(const CDKeyNote& note) {
    const CDCodedItem wanted = note.GetLabel();
    const RGQ<CDCodedItem>& labels = Get();
    for (int i = 0; i < labels.GetSize(); ++i) {
        const CDCodedItem& label = *labels[i];
        if (label.m_codeValue == wanted.m_codeValue && label.m_codingSchemeDesignator == wanted.m_codingSchemeDesignator &&
            label.m_codingSchemeVersion == wanted.m_codingSchemeVersion)
            return i;
    }
    return -1;
}

} // namespace NKeyNoteLabels
