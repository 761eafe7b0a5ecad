// NLVSelectionUtils: what the commands on a worklist selection ask about
// its RIS items: their study, the studies a selection stands for, where an
// item lies, which database client serves it, the study-level tags of the
// worklist's view and the item to view next. Keeps no state.
#pragma once

#include "basecraft/refobject.h"
#include "basecraft/rg.h"
#include "basecraft/rgr.h"
#include "orderlink/risenums.h"

class CRCmdStateItems;
class CSCN_CIClient;
class CSDB_Local_Client;
class CSDB_QR_Client;
class CUIQueueGrid;
class IRisBase;
class IRisPatient;
class IRisStudy;
class IRisWorkListItem;

namespace NLVSelectionUtils {

// The sources a study collector accepts, as the bits of GetStudiesOrLower's mask.
enum ESource : unsigned int {
    sourceLocal = 1u << 0,
    sourceOstrel = 1u << 1,
    sourceRemote = 1u << 2,
    sourceDICOMVolume = 1u << 3,
    sourcePACS = 1u << 4,
    sourceArcheon = 1u << 5,
};

// next is cleared first and stays empty when there is none.
void GetNextViewItem(ref_ptr<IRisBase>* next, bool forward);

ref_ptr<IRisStudy> GetStudy(IRisBase* item);
bool GetStudies(RGR<IRisStudy>* out, IRisBase* item);
// Queries the parent's studies first when they never were and tags are given.
bool GetStudies(RGR<IRisStudy>* out, IRisWorkListItem* item, const RG<unsigned long>& tags, bool includePriors);
bool GetStudies(RGR<IRisStudy>* out, IRisPatient* item, const RG<unsigned long>& tags, bool includePriors);

// Each may be empty.
ref_ptr<CSDB_Local_Client> GetClient(IRisBase* item);
ref_ptr<CSDB_QR_Client> GetClientQR(IRisBase* item);
// A client that can retrieve the item from one of its Retrieve AE Titles,
// found through the connection service's origins; connection may be null.
ref_ptr<CSDB_QR_Client> GetDICOMClient(IRisBase* item, CSCN_CIClient* connection);

// Null ctrl: the active control.
bool GetStudyTags(RG<unsigned long>* tags, CUIQueueGrid* ctrl);
// 0 when the selection is empty or mixed.
ERisItem GetItemLevel(const RGR<IRisBase>& selection);
// Null flags are not asked; the others are only ever set to true.
void GetSelectionTypes(bool* localStudy, bool* ostrelStudy, bool* ostrel, bool* remote, bool* dicomVolume, bool* pacs,
                       bool* archeon, const RGR<IRisBase>& selection);

bool IsLocalItem(IRisBase* item);
bool IsOstrelItem(IRisBase* item);
bool IsRemoteItem(IRisBase* item);
bool IsDICOMVolumeItem(IRisBase* item);
bool IsPACSItem(IRisBase* item);
bool IsArcheonItem(IRisBase* item);

bool IsPrior(IRisStudy* study);
bool IsStudyLocalAvailable(const IRisStudy& study);

// The study collectors: they never fail as a whole; what they refuse is
// listed in items, which must not be null.
bool GetLocalStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                     const RG<unsigned long>& tags, bool includePriors);
bool GetOstrelStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                      const RG<unsigned long>& tags, bool includePriors);
bool GetOstrelPacsArcheonStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                                 const RG<unsigned long>& tags, bool includePriors);
bool GetAllStudies(RGR<IRisStudy>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                   const RG<unsigned long>& tags, bool includePriors);
bool GetLocalStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                            const RG<unsigned long>& tags, bool includePriors);
bool GetPacsStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                           const RG<unsigned long>& tags, bool includePriors);
bool GetOstrelStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                             const RG<unsigned long>& tags, bool includePriors);
bool GetAllStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                          const RG<unsigned long>& tags, bool includePriors);
// sources: ESource bits.
bool GetStudiesOrLower(RGR<IRisBase>* out, ref_ptr<CRCmdStateItems> items, const RGR<IRisBase>& selection,
                       const RG<unsigned long>& tags, bool includePriors, unsigned int sources);

} // namespace NLVSelectionUtils
