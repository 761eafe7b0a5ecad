// CSSqlQueryBuilder: turns DICOM query keys into the WHERE clause of an SQL
// query over the study database; ISColumnStrategy, supplied by the service
// program, names the column of each tag that can be filtered on.
//
// Two dialects: the bracket dialect ([table].[column], quoted literals,
// bracket escapes in LIKE) whose text is kept stable because it serves as
// a cache key, and the SQLite dialect ("table"."column", every value and
// every range bound a "?" parameter, LIKE with ESCAPE '!'), the only one
// whose text is ever run.
#pragma once

#include "basecraft/guid.h"
#include "basecraft/rg.h"
#include "platform/cstring.h"
#include "tagstream/tag.h"
#include "tagstream/vr.h"

namespace NDcm {
class CSet;
}

class ISColumnStrategy {
public:
    // The builder never destroys a strategy through this interface.
    virtual ~ISColumnStrategy() = default;
    // "Table.Column" or a bare column name.
    virtual CString GetColumn(NDcm::CTag tag) = 0;
    virtual bool HasColumn(NDcm::CTag tag) = 0;
};

enum class ESqlDialect { Bracket, Sqlite };

class CSSqlQueryBuilder {
public:
    // strategy is not owned and must outlive the builder. In the SQLite
    // dialect every value is a parameter, whatever useParameters says.
    CSSqlQueryBuilder(bool useParameters, ISColumnStrategy* strategy, bool normalizedNames,
                      ESqlDialect dialect = ESqlDialect::Bracket);
    ~CSSqlQueryBuilder();
    CSSqlQueryBuilder(const CSSqlQueryBuilder&) = delete;
    CSSqlQueryBuilder& operator=(const CSSqlQueryBuilder&) = delete;

    // ANDs one clause per usable key onto the filter; returns the whole filter.
    CString AddFilter(const NDcm::CSet& keys);
    CString AddFilter(NDcm::CTag tag, CString value);
    CString GetFilter() const { return m_filter; }
    // The values of the "?" placeholders, in the order they stand in the filter.
    const RG<CString>& GetParameters() const { return m_parameters; }

    // The bracket-dialect clause that selects one study; the first call's
    // strategy serves every later call.
    static CString CreateFilterStudyUID(CGUID studyUid, ISColumnStrategy* strategy);

private:
    using FnSingle = CString (CSSqlQueryBuilder::*)(NDcm::CTag, NDcm::EVR, CString);

    void Combine(const RG<CString>& clauses);
    CString StrFilter(NDcm::CTag tag, CString value);
    CString StrFilterMultiple(FnSingle fn, NDcm::CTag tag, NDcm::EVR vr, CString value);
    CString StrSingleValue(NDcm::CTag tag, NDcm::EVR vr, CString value);
    CString StrSingleValuePN(NDcm::CTag tag, NDcm::EVR vr, CString value);
    CString StrSingleValueDate(NDcm::CTag tag, NDcm::EVR vr, CString value);
    CString StrSingleValueTime(NDcm::CTag tag, NDcm::EVR vr, CString value);
    CString StrFilterOp(NDcm::CTag tag, NDcm::EVR vr, CString op, CString value, RG<CString>* parameters);
    CString StrRange(NDcm::CTag tag, NDcm::EVR vr, CString lower, CString upper);

    CString QuoteColumn(NDcm::CTag tag) const;
    CString Literal(CString value) const;
    CString EscapeLike(CString value) const;
    bool EndsWithWildcard(const CString& value) const;
    bool IsSqlite() const { return m_dialect == ESqlDialect::Sqlite; }

    bool m_useParameters;
    ISColumnStrategy* m_strategy;
    CString m_filter;
    RG<CString> m_parameters;
    bool m_normalizedNames;
    ESqlDialect m_dialect;
    // The filter is a conjunction made by Combine, so further clauses
    // append without a new pair of parentheses.
    bool m_conjunction = false;
};
