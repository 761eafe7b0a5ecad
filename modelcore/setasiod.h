// CDSetAsIOD: a DICOM object that is only a view over a data set (or a
// sequence item) that the caller owns, so that code written for objects runs
// on bare data sets. Every change made through the view is made in that set;
// the set must outlive the view, which never deletes it.
#pragma once

#include "modelcore/nonimageiod.h"

class CDSetAsIOD : public CDNonImageIOD {
public:
    explicit CDSetAsIOD(NDcm::CSet* set);
    // The very set given, no copy: changes made through the view change it.
    explicit CDSetAsIOD(const NDcm::CSet& set);
    ~CDSetAsIOD() override;

    // A view never joins a study: false, and the view (not its set) is destroyed.
    bool AddToStudy(CDStudy* study) override;
    // An invalid UID: a view names no instance of its own.
    CGUID CreateInstanceUID() override { return CGUID(); }

private:
    // Made over no set at all, the view holds an empty set of its own.
    bool m_ownSet;
};
