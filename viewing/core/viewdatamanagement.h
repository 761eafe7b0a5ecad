// CViewDataManagement: the viewer's data management service (id 7): shows
// a loaded patient of one study in the active viewer desktop, merged into
// a study on show or added beside the others.
#pragma once

#include "common/services/moduleprotocol.h"

class CViewDataManagement : public IViewDataManagement_01 {
public:
    // Made on the first call, from any thread; lives as long as the library.
    static CViewDataManagement* Instance();
    CViewDataManagement(const CViewDataManagement&) = delete;
    CViewDataManagement& operator=(const CViewDataManagement&) = delete;

    // Itself for id 7, else null.
    IGUnknown* QueryInterface(EQueryInterface id) override;
    // False (the patient freed) for a patient of other than one study,
    // without an active viewer desktop, or when the merge fails.
    bool AddPatient(std::unique_ptr<CDPatient> patient) override;

private:
    CViewDataManagement() = default;
    ~CViewDataManagement() override = default;
};
