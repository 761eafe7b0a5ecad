// CViewedItem: one object a viewer desktop shows, as the viewing service
// hands it out: its study and, for part of a study, the series and instance.
#pragma once

#include "basecraft/guid.h"
#include "common/services/moduleprotocol.h"

class CViewedItem : public IViewedItem {
public:
    CViewedItem(CGUID study, CGUID series = CGUID(), CGUID sopClass = CGUID(), CGUID sopInstance = CGUID())
        : m_study(study), m_series(series), m_sopClass(sopClass), m_sopInstance(sopInstance) {}
    CGUID GetStudyUID() const override { return m_study; }
    CGUID GetSeriesUID() const override { return m_series; }
    CGUID GetSOPClassUID() const override { return m_sopClass; }
    CGUID GetSOPInstanceUID() const override { return m_sopInstance; }

private:
    CGUID m_study, m_series, m_sopClass, m_sopInstance;
};
