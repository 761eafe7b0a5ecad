/*
 * Lends the caller's data set to the base object, which holds it as if owned, and takes it back on
 * destruction.
 */
#include "modelcore/setasiod.h"

#include "tagstream/set.h"

CDSetAsIOD::CDSetAsIOD(NDcm::CSet* set)
    : CDNonImageIOD(NDDicomIOD::typeOther, std::unique_ptr<NDcm::CSet>(set)), m_ownSet(set == nullptr) {}

CDSetAsIOD::CDSetAsIOD(const NDcm::CSet& set) : CDSetAsIOD(const_cast<NDcm::CSet*>(&set)) {}

CDSetAsIOD::~CDSetAsIOD() {
    NDcm::CSet* set = ReleaseSet();
    if (m_ownSet) delete set;
}

bool CDSetAsIOD::AddToStudy(CDStudy*) {
    delete this;
    return false;
}
