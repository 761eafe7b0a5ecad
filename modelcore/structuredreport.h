// CDStructuredReport: a structured report of a study.
#pragma once

#include "modelcore/nonimageiod.h"

class CDStructuredReport : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDStructuredReport(std::unique_ptr<NDcm::CSet> set);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
};
