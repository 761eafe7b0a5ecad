// CRStudyDeleter: what a RIS list hands out to delete studies on its source.
#pragma once

#include "basecraft/rgr.h"
#include "orderlink/orderlinkapi.h"

class CGUID;
class IRisBase;

class LV_ORDERLINK_API CRStudyDeleter {
public:
    virtual ~CRStudyDeleter();
    virtual bool Delete(const CGUID& study, const RGR<IRisBase>& items) = 0;
};
