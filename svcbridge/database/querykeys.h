// The forms a query and its results take between a database client and
// its server: date ranges as two bounded date fields, the fixed-field
// query request of older peers, and the study, series and image items of
// older replies mapped to and from flat result sets.
#pragma once

#include "fieldkit/ostrelid.h"
#include "platform/cstring.h"

class CDMOD_Query_01;
class CDSEQ_ResultStudy_01;
class CDSEQ_ResultStudy_02;
class CDSEQ_ResultSeries_01;
class CDSEQ_ResultImage_01;

namespace NDcm {
class CSet;
class CTag;
} // namespace NDcm

namespace NSvcBridge::NQueryKeys {

// "99991231" as the lower bound: none; "00000000" as the upper: none.
extern const wchar_t* const kNoLowerBound;
extern const wchar_t* const kNoUpperBound;

// A DICOM date or date range as the two fields of a request.
void SplitDateRange(const CString& key, CString* from, CString* to);
// The two fields back into a DICOM date or range.
CString CombineDateRange(const CString& from, const CString& to);

// The request fields that a query set's keys fill.
void FillQuery01(const NDcm::CSet& query, CDMOD_Query_01* request);
// The query set that a fixed-field request, read from the whole block, stands for.
void QuerySetFromQuery01(const CDMOD_Query_01& request, const OSTREL_ID* block, NDcm::CSet* query);

// Result sets to reply items (the server's side).
void FillStudyItem(const NDcm::CSet& result, CDSEQ_ResultStudy_02* item);
void FillSeriesItem(const NDcm::CSet& result, CDSEQ_ResultSeries_01* item);
void FillImageItem(const NDcm::CSet& result, CDSEQ_ResultImage_01* item);
// The fields both study generations share, with their presence bits; the
// series move from one item to the other.
void MoveStudy02To01(CDSEQ_ResultStudy_02* from, CDSEQ_ResultStudy_01* to);
void MoveStudy01To02(CDSEQ_ResultStudy_01* from, CDSEQ_ResultStudy_02* to);

// Reply items to result sets (the client's side).
void AddStudyAttributes(const CDSEQ_ResultStudy_02& item, NDcm::CSet* set);
void AddSeriesAttributes(const CDSEQ_ResultSeries_01& item, NDcm::CSet* set);
void AddImageAttributes(const CDSEQ_ResultImage_01& item, NDcm::CSet* set);

// Private elements travel without their creator between our own peers.
bool HasElement(const NDcm::CSet& set, NDcm::CTag tag);
CString GetText(const NDcm::CSet& set, NDcm::CTag tag);
void PutText(NDcm::CSet* set, NDcm::CTag tag, const CString& text);

} // namespace NSvcBridge::NQueryKeys
