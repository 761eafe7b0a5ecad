#include "modelcore/image.h"

#include "modelcore/imageimpl.h"
#include "modelcore/loadiod.h"

#include "basecraft/eventlog.h"
#include "basecraft/guidgen.h"
#include "codec/codec.h"
#include "modelcore/modellog.h"
#include "modelcore/overlay.h"
#include "modelcore/series.h"
#include "modelcore/study.h"
#include "tagstream/dicomdirrecordtype.h"
#include "tagstream/pixeldata.h"
#include "tagstream/sequence.h"
#include "tagstream/set.h"
#include "tagstream/tags.h"
#include "tagstream/value.h"

CDImage::CDImage(std::unique_ptr<NDcm::CSet> set)
    : CDDicomIOD(NDDicomIOD::typeImage, std::move(set)), m_impl(std::make_unique<CImpl>(this)) {}

CDImage::CDImage(std::unique_ptr<CDLoadIOD> loader)
    : CDDicomIOD(NDDicomIOD::typeImage, std::move(loader)), m_impl(std::make_unique<CImpl>(this)) {}

CDImage::CDImage(const CString& path) : CDImage(std::make_unique<CDLoadIODFromFile>(path, nullptr)) {}

CDImage::~CDImage() = default;

std::unique_ptr<CDImage> CDImage::CreateInstance(const CGUID& classUID) {
    auto set = std::make_unique<NDcm::CSet>();
    const CGUID uid = GenerateInstanceUID();
    if (!uid.IsValid()) return nullptr;
    set->InsertValue(NDcm::tagSOPClassUID, classUID);
    set->InsertValue(NDcm::tagSOPInstanceUID, uid);
    return std::make_unique<CDImage>(std::move(set));
}

CGUID CDImage::GenerateInstanceUID() {
    const CGUID uid = CGUID::GenerateUID(OSTREL_UID_DATA_IMAGES);
    if (!uid.IsValid())
        NModelLog::Log(NGEventLog::Error, 12861,
                       [] { return NGEventLog::CMessage(L"failed to generate image SOP Instance UID"); });
    return uid;
}

bool CDImage::IsValid() const {
    if (!GetInstanceUID().IsValid()) {
        NModelLog::Log(NGEventLog::Error, 10189, [] { return NGEventLog::CMessage(L"image has no Instance UID"); });
        return false;
    }
    const NDcm::CDicomDirRecordType* type = NDcm::CDicomDirRecordType::FindInstanceFromUID(GetClassUID());
    return type && type->IsImage();
}

int CDImage::Compare(const CDImage& other) const {
    int mine = 0, theirs = 0;
    if (!GetImageNumber(&mine) || !other.GetImageNumber(&theirs)) return -1;
    if (mine != theirs) return mine - theirs;
    if (!GetAcquisitionNumber(&mine) || !other.GetAcquisitionNumber(&theirs)) return 0;
    return mine - theirs;
}

const CCodec* CDImage::GetCodec() const {
    if (!m_impl->m_codec) m_impl->m_codec = CCodec::CreateInstance(GetTransferSyntax());
    return m_impl->m_codec.get();
}

const CDCine& CDImage::GetCine() const {
    if (!m_impl->m_cine) {
        m_impl->m_cine = std::make_unique<CDCine>();
        m_impl->m_cine->ReadFrom(this);
    }
    return *m_impl->m_cine;
}

void CDImage::DropDerived() { m_impl->DropDerived(); }

bool CDImage::DecompressEmbeddedPixelData(const CCodec*) { return Load(); }

void CDImage::InvalidateCache() {
    m_impl->DropDerived();
    // Made again, against the pixel data as they are then, when next needed.
    m_impl->m_frames.clear();
}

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
        if (study->InImageBatch())
            series->AddImageSortLater(std::move(self));
        else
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

void CDImage::OnDcmSetChanged(NDcm::CTag tag) {
    MarkChanged(true);
    DropDerived();
    RefreshModalityLUT(tag);
}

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

CGUID CDImage::GetTransferSyntax() const {
    if (m_transferSyntax.IsValid()) return m_transferSyntax;
    const NDcm::CValue* value = FindValue(NDcm::tagPixelData);
    const NDcm::CPixelData* pixelData = value ? value->GetPixelData() : nullptr;
    if (!pixelData) return CGUID();
    m_transferSyntax = pixelData->GetTransferSyntax();
    return m_transferSyntax;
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
