// CDKeyNote: a key-object selection note of a study.
#pragma once

#include "modelcore/nonimageiod.h"

class CDKeyNote : public CDNonImageIOD {
public:
    // Takes the data set over.
    explicit CDKeyNote(std::unique_ptr<NDcm::CSet> set);

    bool AddToStudy(CDStudy* study) override;
    CGUID CreateInstanceUID() override;
};
