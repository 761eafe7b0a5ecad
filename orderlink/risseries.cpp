#include "orderlink/risseries.h"

CRRisImage::CRRisImage() = default;
CRRisImage::~CRRisImage() = default;

bool CRRisImage::SetSeries(ref_ptr<IRisSeries> series) { return m_series.Set(series); }
ref_ptr<IRisSeries> CRRisImage::GetSeries() const { return m_series.Get(); }

CRRisSeries::CRRisSeries() = default;
CRRisSeries::~CRRisSeries() = default;

bool CRRisSeries::SetStudy(ref_ptr<IRisStudy> study) { return m_study.Set(study); }
ref_ptr<IRisStudy> CRRisSeries::GetStudy() const { return m_study.Get(); }

void CRRisSeries::ImageRemoveAll() { m_images.RemoveAll(); }
void CRRisSeries::ImageRemoveAt(int index) { m_images.RemoveAt(index); }
int CRRisSeries::ImageAdd(ref_ptr<IRisImage> image) { return m_images.Add(std::move(image)); }
int CRRisSeries::ImageGetSize() const { return m_images.FilledSize(); }
ref_ptr<IRisImage> CRRisSeries::ImageGetAt(int index) const { return m_images.GetAt(index); }
