// CRRisSeries and CRRisImage: a RIS series with its images, and an image
// with its plain link to its series.
#pragma once

#include "orderlink/childlist.h"
#include "orderlink/risitems.h"

class LV_ORDERLINK_API CRRisImage : public TRRisItem<IRisImage, RIS_ITEM_IMAGE> {
public:
    CRRisImage();
    ~CRRisImage() override;

    bool SetSeries(ref_ptr<IRisSeries> series) override;
    ref_ptr<IRisSeries> GetSeries() const override;

private:
    TRRisLink<IRisSeries> m_series;
};

class LV_ORDERLINK_API CRRisSeries : public TRRisItem<IRisSeries, RIS_ITEM_SERIES> {
public:
    CRRisSeries();
    ~CRRisSeries() override;

    bool SetStudy(ref_ptr<IRisStudy> study) override;
    ref_ptr<IRisStudy> GetStudy() const override;
    void ImageRemoveAll() override;
    void ImageRemoveAt(int index) override;
    int ImageAdd(ref_ptr<IRisImage> image) override;
    int ImageGetSize() const override;
    ref_ptr<IRisImage> ImageGetAt(int index) const override;

private:
    TRRisLink<IRisStudy> m_study;
    TRRisChildren<IRisImage, IRisSeries, &IRisImage::SetSeries> m_images;
};
