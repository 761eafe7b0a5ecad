// NDcm::CQueryMatcher: matches the keys of a C-FIND style identifier with
// the records of a DICOMDIR, one candidate per matcher: each key is matched
// against the outermost record that holds its attribute, matched keys leave
// the key set, and their values gather in the result, which the matcher
// completes with what the keys still ask for. Texts match without regard to
// case, with "*" at either end as the only wildcard; dates and times match
// a value or a range; sequence keys match item by item.
#pragma once

#include "platform/cstring.h"
#include "tagstream/dicomdir.h"
#include "tagstream/set.h"

#include <memory>

namespace NDcm {

class CSequence;
class CValue;

class CQueryMatcher {
public:
    explicit CQueryMatcher(const CSet& keys);
    ~CQueryMatcher();
    CQueryMatcher(const CQueryMatcher&) = delete;
    CQueryMatcher& operator=(const CQueryMatcher&) = delete;

    // Matches the keys that data holds and moves them into the result;
    // false at the first that does not match.
    bool PartialMatch(const CSet& data);
    // Empty values for the keys still left, the count of instances, the
    // folders and file of the record in the file set under dirRoot, the
    // record's character set and the query level.
    void CompleteResult(const CDicomDir::CNode* node, const CString& dirRoot);
    // The matcher keeps no result afterwards.
    std::unique_ptr<CSet> ReleaseResult();

private:
    bool MatchValue(CValue* result, const CValue& data, const CValue& key) const;
    bool MatchValueNonSQ(const CValue& data, const CValue& key) const;
    bool MatchValueSQ(CValue* result, const CValue& data, const CValue& key) const;
    void MatchSQSet(CSequence* result, const CSet& data, const CSet& key) const;

    CSet m_keys;
    std::unique_ptr<CSet> m_result;
};

} // namespace NDcm
