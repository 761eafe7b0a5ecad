#include "modelcore/image.h"

#include "modelcore/loadiod.h"

#include "basecraft/eventlog.h"
#include "codec/codec.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

CDImage::CDImage(std::unique_ptr<NDcm::CSet> set) : CDDicomIOD(NDDicomIOD::typeImage, std::move(set)) {}

CDImage::CDImage(std::unique_ptr<CDLoadIOD> loader) : CDDicomIOD(NDDicomIOD::typeImage, std::move(loader)) {}

CDImage::~CDImage() = default;

CDStudy* CDImage::GetStudy() const { return m_series ? m_series->GetStudy() : nullptr; }

CDPatient* CDImage::GetPatient() const {
    CDStudy* study = GetStudy();
    return study ? study->GetPatient() : nullptr;
}

bool CDImage::AddToStudy(CDStudy* study) {
    std::unique_ptr<CDImage> self(this);
    const CGUID seriesUID = GetUID(NDcm::tagSeriesInstanceUID);
    if (!seriesUID.IsValid()) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 13343,
                            NGEventLog::CMessage(L"%1: series uid was not found") << GetInstanceUID().ToString());
        return false;
    }
    if (CDSeries* series = study->FindSeries(seriesUID)) {
        series->AddImage(std::move(self), CGUID());
        return true;
    }
    // The new series gets its image before it joins the study, so that the
    // study orders it by the image's series number.
    auto series = std::make_unique<CDSeries>();
    series->SetInstanceUID(seriesUID);
    series->AddImage(std::move(self), CGUID());
    study->AddSeries(std::move(series));
    return true;
}

bool CDImage::HasChanged() const {
    return GetDataStatus() == NDcm::dataChanged || (m_series && m_series->HaveOverridesChanged());
}

void CDImage::OnDcmSetChanged(NDcm::CTag) { MarkChanged(true); }

const NDcm::CValue* CDImage::FindParentOverride(NDcm::CTag tag, bool* found) const {
    if (m_series) return m_series->FindOverrideValue(tag, found);
    if (found) *found = false;
    return nullptr;
}

void CDImage::ApplyParentOverrides(NDcm::CSet* set) const {
    if (m_series) m_series->ApplyOverrides(set);
}

void CDImage::AddRemovedItemToParent(const CGUID& uid) const {
    if (uid.IsValid() && m_series) m_series->AddRemovedItem(uid);
}

bool CDImage::GetImageNumber(int* number) const { return GetValue(NDcm::tagInstanceNumber, number); }

CGUID CDImage::GetTransferSyntax() const {
    if (m_transferSyntax.IsValid()) return m_transferSyntax;
    const NDcm::CValue* value = FindValue(NDcm::tagPixelData);
    const NDcm::CPixelData* pixelData = value ? value->GetPixelData() : nullptr;
    return pixelData ? pixelData->GetTransferSyntax() : CGUID();
}

bool CDImage::IsLossyCompressed() const {
    CString flag = GetString(NDcm::tagLossyImageCompression);
    flag.Trim();
    if (!flag.IsEmpty() && flag != L"00") return true;
    const std::unique_ptr<CCodec> codec = CCodec::CreateInstance(GetTransferSyntax());
    return !codec || !codec->IsLossless();
}

CGUID CDImage::GetSourceImageUID() const {
    const NDcm::CSequence* sources = GetSequence(NDcm::tagSourceImageSequence);
    if (!sources || !IsLossyCompressed()) return CGUID();
    CGUID found;
    int count = 0;
    for (int i = 0; i < sources->GetSize(); ++i) {
        const CGUID uid = sources->GetAt(i).GetUID(NDcm::tagReferencedSOPInstanceUID);
        if (!uid.IsValid()) continue;
        found = uid;
        ++count;
    }
    return count == 1 ? found : CGUID();
}

void CDImage::SetUserData(CUserData* data) { m_userData = ref_ptr<CUserData>(data); }
