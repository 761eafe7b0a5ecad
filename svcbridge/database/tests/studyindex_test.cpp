// The study index filled with a study's objects one after the other through
// statements prepared once: every object's rows, its study's modalities
// gathered from all of them, its patient once, as fresh statements for each
// object give them.
#include "svcbridge/database/localstore/studyindex.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

using NLocalStore::CSet;
using NLocalStore::SStudyIndex;

// The UIDs nest, so the arguments alone decide what is shared: series "2" with number 1 gives
// series UID study.2 and object UID study.2.1. Two calls with the same series fall into one
// series, and every object carries the same study and patient.
std::unique_ptr<CSet> Object(const std::string& series, const std::string& modality, int number) {
    auto set = std::make_unique<CSet>();
    const CString study = L"1.2.826.0.1.3680043.9999.71";
    set->InsertValue(NDcm::tagStudyInstanceUID, study);
    set->InsertValue(NDcm::tagSeriesInstanceUID, study + L"." + CString::FromUtf8(series));
    set->InsertValue(NDcm::tagSOPInstanceUID,
                     study + L"." + CString::FromUtf8(series) + L"." + CString::FromUtf8(std::to_string(number)));
    set->InsertValue(NDcm::tagModality, CString::FromUtf8(modality));
    set->InsertValue(NDcm::tagPatientID, L"P71");
    set->InsertValue(NDcm::tagPatientName, L"DOE^JANE");
    return set;
}

// Flattens each row to its columns joined by "|", so two indexes can be compared as plain text.
// Rows keep the order the query yields, which is why the queries that return several rows sort by
// Uid.
std::vector<std::string> Rows(SStudyIndex* index, const wchar_t* sql) {
    std::vector<std::string> rows;
    auto s = index->db.Prepare(sql);
    while (s.Step()) {
        std::string row;
        for (int i = 0; i < s.GetColumnCount(); ++i) row += (i ? "|" : "") + s.Text(i).ToUtf8();
        rows.push_back(row);
    }
    return rows;
}

TEST(StudyIndex, OneStudysObjectsThroughStatementsPreparedOnce) {
    std::vector<std::unique_ptr<CSet>> objects;
    // Only the first element names std::tuple; the braced ones after it take their type from it.
    for (const auto& [series, modality, number] : {std::tuple{"1", "CT", 1}, {"1", "CT", 2}, {"2", "SR", 1},
                                                   {"3", "CT", 1}, {"4", "PR", 1}})
        objects.push_back(Object(series, modality, number));
    SStudyIndex once, each;
    {
        std::lock_guard guard(once.lock);
        // Declared after the guard, so the statements are destroyed while the lock is still held.
        SStudyIndex::SAddStatements statements(once.db);
        for (const auto& object : objects) once.AddObjectLocked(*object, L"1.2.840.10008.1.2.1", L"/f", &statements);
    }
    for (const auto& object : objects) each.AddObject(*object, L"1.2.840.10008.1.2.1", L"/f");
    for (const wchar_t* sql : {L"SELECT Uid, Modalities, PatientId FROM Study", L"SELECT * FROM Patient",
                               L"SELECT Uid, Modality FROM Series ORDER BY Uid", L"SELECT Uid FROM Image ORDER BY Uid"}) {
        SCOPED_TRACE(CString(sql).ToUtf8());
        EXPECT_EQ(Rows(&once, sql), Rows(&each, sql));
    }
    // Five objects bring CT, CT, SR, CT and PR. Each modality is kept once, in order of arrival; a
    // sorted list would put PR before SR.
    EXPECT_EQ(Rows(&once, L"SELECT Modalities FROM Study"), std::vector<std::string>{"CT\\SR\\PR"});
    EXPECT_EQ(Rows(&once, L"SELECT count(*) FROM Image"), std::vector<std::string>{"5"});
    EXPECT_EQ(Rows(&once, L"SELECT * FROM Patient"), std::vector<std::string>{"P71|DOE^JANE"});
}

} // namespace
