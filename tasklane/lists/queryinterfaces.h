// The small query interfaces that TaskLane's items offer beside their RIS
// interfaces; the implementation object forwards the RIS layer's item
// queries to them and answers "not supported" for items without them.
#pragma once

#include "basecraft/rg.h"
#include "orderlink/risresult.h"

namespace NDcm {
class CSet;
}

class IQueryPatient {
public:
    virtual RISRESULT QueryPatient(const RG<unsigned long>& tags) = 0;

protected:
    virtual ~IQueryPatient() = default;
};

class IQueryStudy {
public:
    virtual RISRESULT QueryStudy(const RG<unsigned long>& tags) = 0;

protected:
    virtual ~IQueryStudy() = default;
};

class IQuerySeries {
public:
    virtual RISRESULT QuerySeries(const RG<unsigned long>& tags) = 0;

protected:
    virtual ~IQuerySeries() = default;
};

class IQueryImage {
public:
    // The images of the series, the tags asked for filled in.
    virtual RISRESULT QueryImage(const RG<unsigned long>& tags) = 0;
    // The images that match a key set; images already held stay.
    virtual RISRESULT QueryImage(const NDcm::CSet& keys) = 0;

protected:
    virtual ~IQueryImage() = default;
};
