// The studies selected in a worklist control as loaded, write-locked
// object-model trees, for the modules that change or show them, and two
// helpers beside it: the UIDs of a RIS study's objects and a grid of equal
// cells in a rectangle.
#pragma once

#include "basecraft/rg.h"
#include "basecraft/rgq.h"
#include "orderlink/risutils.h"
#include "platform/cstring.h"
#include "platform/geometry.h"
#include "svcbridge/database/dblocktypes.h"

class CAutoWriteLock;
class CDPatient;
class CUIQueueGrid;
class IRisStudy;

// A null control becomes the active one; true when there is a control then.
int CheckWorkList(CUIQueueGrid** ctrl);

// Loads and locks the studies of the control's selection (null: the active
// control), appending the trees to patients and the held locks to locks;
// with mergePatients, studies of one patient share one tree. Every item
// that failed is shown in one result dialog. True when a study was loaded.
int CreateStudyList(CUIQueueGrid* ctrl, RGQ<CDPatient>* patients, RGQ<CAutoWriteLock>* locks, unsigned int captionId,
                    bool mergePatients, EDB_LockType lockType, EAccess access);

// Appends the SOP Instance UIDs of the study's images, or the Series
// Instance UID of a series without images.
void CreateUIDList(IRisStudy* study, RG<CString>* uids);

// Appends count cells, each aspect times as high as wide, laid out row by
// row as large as they fit in area; maximum (0: none) caps their height.
void FitRectsInRect(RG<CRect>* rects, const CRect& area, int count, double aspect, int maximum);
