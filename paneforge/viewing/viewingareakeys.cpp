// The viewing area's key-image marks: toggling a frame in the study's
// active note (a titled note is never changed; the mark starts a new
// untitled note of the key-image series) and choosing the active note.
#include "paneforge/viewing/viewingarea.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "modelcore/codeditem.h"
#include "modelcore/equipment.h"
#include "modelcore/image.h"
#include "modelcore/keynote.h"
#include "modelcore/study.h"
#include "paneforge/viewing/studyinfo.h"
#include "paneforge/viewing/viewingmgr.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"

#include <algorithm>

namespace {

constexpr int kMarkingRefused = 11505;

// The title every new note starts with ("Of Interest"): a key-object
// document needs a title at its root, so a note the user did not title
// carries this one and counts as untitled.
CDCodedItem DefaultKeyNoteTitle() {
    CDCodedItem title;
    title.m_codingSchemeDesignator = L"DCM";
    title.m_codeValue = L"113000";
    title.m_codeMeaning = L"Of Interest";
    return title;
}

bool IsTitled(const CDKeyNote& note) {
    const CDCodedItem label = note.GetLabel();
    const CDCodedItem untitled = DefaultKeyNoteTitle();
    if (label.m_codeMeaning.IsEmpty()) return false;
    return label.m_codeValue != untitled.m_codeValue || label.m_codingSchemeDesignator != untitled.m_codingSchemeDesignator;
}

// A new note's series: that of a note made since loading (the active one
// first), else a new series with the study's next free number.
void JoinKeyImageSeries(CDKeyNote* note, CDKeyNote* active, const CDStudy& study) {
    const CDKeyNote* made = active->GetDataStatus() == NDcm::dataCreated ? active : nullptr;
    for (int i = 0; !made && i < study.GetKeyNoteCount(); ++i) {
        const CDKeyNote* other = study.GetKeyNote(i);
        if (other != note && other->GetDataStatus() == NDcm::dataCreated) made = other;
    }
    if (made) {
        note->InsertValue(NDcm::tagSeriesInstanceUID, made->GetUID(NDcm::tagSeriesInstanceUID));
        int number = 1;
        made->GetValue(NDcm::tagSeriesNumber, &number);
        note->InsertValue(NDcm::tagSeriesNumber, number);
    } else {
        note->InsertValue(NDcm::tagSeriesInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_SERIES));
        note->InsertValue(NDcm::tagSeriesNumber, study.GetNewSeriesNumber());
    }
}

// One above the largest instance number of the study's other notes of the
// same series; the rest of a fresh untitled note.
void InitNewKeyNote(CDKeyNote* note, const CDStudy& study) {
    const CGUID series = note->GetUID(NDcm::tagSeriesInstanceUID);
    int largest = 0;
    for (int i = 0; i < study.GetKeyNoteCount(); ++i) {
        const CDKeyNote* other = study.GetKeyNote(i);
        int number = 0;
        if (other == note || other->GetUID(NDcm::tagSeriesInstanceUID) != series) continue;
        if (other->GetValue(NDcm::tagInstanceNumber, &number)) largest = std::max(largest, number);
    }
    note->InsertValue(NDcm::tagInstanceNumber, largest + 1);
    CDEquipment().WriteTo(note);
    SYSTEMTIME now{};
    NPlat::GetLocalTime(&now);
    note->InsertValue(NDcm::tagContentDate, NDcm::tagContentTime, COleDateTime(now));
    note->SetLabel(DefaultKeyNoteTitle());
    note->SetDescription(CString());
    note->InsertValue(NDcm::tagSeriesDescription, CString());
}

} // namespace

bool CUIViewingArea::SelectActiveKeyNote(const CDStudy* study, CDKeyNote* note) {
    if (!study) return true;
    CUIViewingMgr* manager = GetViewingMgr();
    CStudyInfo& info = manager->GetStudyInfo(*study);
    if (info.GetActiveKeyNote() == note && !info.IsKeyImagesOnly()) return true;
    info.SetActiveKeyNote(note);
    manager->NotifyRefreshStudy(study);
    if (info.IsKeyImagesOnly())
        RehangAfterKeyImagesModeChange(study);
    else
        RefreshViewports(nullptr);
    return true;
}

bool CUIViewingArea::ToggleKeyFrame(CDImage* image, int frame) {
    CUIViewingMgr* manager = GetViewingMgr();
    CDStudy* study = image ? image->GetStudy() : nullptr;
    if (!manager->IsAllowedToMarkImages() || !study) return false;
    CStudyInfo& info = manager->GetStudyInfo(*study);
    CDKeyNote* note = info.GetActiveKeyNote();
    if (!note) return false;
    if (!manager->CanMarkKeyFrame(image)) {
        NGEventLog::LogIf(NGEventLog::Information, kMarkingRefused,
                          [] { return NGEventLog::CMessage(L"Image Marking: Not allowed"); });
        return false;
    }
    if (frame == 0 && image->GetFrameCount() <= 1) frame = -1;
    // Unmarking the last key image leaves the key-images-only mode.
    if (info.IsKeyImagesOnly() && note->GetKeyFrameCount() == 1 && note->IsFrameReferenced(image, frame)) {
        manager->SetModeKeyImagesOnly(study, false);
        RehangAfterKeyImagesModeChange(study);
    }
    if (IsTitled(*note)) {
        auto set = std::make_unique<NDcm::CSet>();
        note->CopyValuesTo(set.get());
        auto copy = std::make_unique<CDKeyNote>(std::move(set));
        copy->InsertValue(NDcm::tagSOPInstanceUID, CGUID::GenerateUID(OSTREL_UID_DATA_KEYNOTE));
        JoinKeyImageSeries(copy.get(), note, *study);
        CDKeyNote* added = copy.get();
        info.AddKeyNote(std::move(copy));
        InitNewKeyNote(added, *study);
        info.SetActiveKeyNote(added);
        note = added;
    }
    if (note->IsFrameReferenced(image, frame))
        info.RemoveKeyFrame(note, image, frame);
    else
        info.AddKeyFrame(note, image, frame);
    RefreshViewports(image);
    return true;
}
