// RIS results and their interpretations: the group-4008 attributes read
// from files that dump2dcm wrote and written for dcmdump and pydicom to
// read, the transcription date and time, and the links that keep results,
// interpretations and the study together.
#include "dcmtkstudy.h"

#include "modelcore/interpretation.h"
#include "modelcore/results.h"
#include "platform/exception.h"
#include "platform/oledatetime.h"

#include <gtest/gtest.h>

using NTest::DumpValue;

namespace {

std::string Utf8(const CString& text) { return text.ToUtf8(); }

// The tags behind the accessors, in dcmdump's form, with their values.
const std::pair<const char*, const char*> kAttributes[] = {
    {"4008,0040", "RES-17"},      {"4008,0108", "20240229"},         {"4008,0109", "102030"},
    {"4008,010a", "Typist^Tina"}, {"4008,010c", "Reader^Rita^^Dr."}, {"4008,0115", "No acute findings."},
    {"4008,0200", "INT-1"},       {"4008,0210", "REPORT"},           {"4008,0212", "APPROVED"}};

// The vr array runs parallel to kAttributes and is read with the same index, so an attribute added
// to the table needs its VR at the same position here. The first pass of the loop, for example,
// gives the line (4008,0040) SH [RES-17].
std::string DumpText() {
    std::string text = "(0008,0016) UI =BasicTextSRStorage\n(0008,0018) UI [2.25.777]\n";
    const char* vr[] = {"SH", "DA", "TM", "PN", "PN", "LT", "SH", "CS", "CS"};
    for (std::size_t i = 0; i < std::size(kAttributes); ++i)
        text += std::string("(") + kAttributes[i].first + ") " + vr[i] + " [" + kAttributes[i].second + "]\n";
    return text;
}

// The expected texts come from dcmdump run on the same file, not from kAttributes, so two
// independent readers are compared. One data set feeds both classes: the results object is asked
// for its ID, the interpretation for the rest.
TEST(Results, Group4008AttributesReadAsDcmdumpShowsThem) {
    NTest::CTempDir dir;
    NTest::WriteFile(dir / "r.txt", DumpText());
    std::string out;
    // The / of the temporary directory binds tighter than +, so each path is complete before it
    // joins the command. Error output goes into out as well, which the assertion prints when
    // dump2dcm fails.
    ASSERT_EQ(NTest::Run("dump2dcm -q " + dir / "r.txt" + " " + dir / "r.dcm" + " 2>&1", &out), 0) << out;
    std::unique_ptr<NDcm::CSet> set = NTest::ReadPart10(dir / "r.dcm");
    ASSERT_TRUE(set);

    CDResults results;
    results.SetDcmSet(*set);
    CDInterpretation interpretation;
    interpretation.SetDcmSet(*set);
    set->RemoveAll(); // the objects hold copies
    const std::string dump = dir / "r.dcm";
    EXPECT_EQ(Utf8(results.GetResultsID()), DumpValue(dump, "4008,0040"));
    EXPECT_EQ(Utf8(interpretation.GetTranscriber()), DumpValue(dump, "4008,010a"));
    EXPECT_EQ(Utf8(interpretation.GetAuthor()), DumpValue(dump, "4008,010c"));
    EXPECT_EQ(Utf8(interpretation.GetApprovedDiagnosis()), DumpValue(dump, "4008,0115"));
    EXPECT_EQ(Utf8(interpretation.GetID()), DumpValue(dump, "4008,0200"));
    EXPECT_EQ(Utf8(interpretation.GetTypeID()), DumpValue(dump, "4008,0210"));
    EXPECT_EQ(Utf8(interpretation.GetStatusID()), DumpValue(dump, "4008,0212"));
    // Date and time are two attributes in the file but one value here: 20240229 and 102030 join to
    // 29 February 2024, 10:20:30. The leap day also shows that the calendar check lets a real 29
    // February through.
    COleDateTime when;
    ASSERT_TRUE(interpretation.GetTranscriptionDateTime(&when));
    EXPECT_EQ(when, COleDateTime(2024, 2, 29, 10, 20, 30));
}

TEST(Results, ValuesSetAreWrittenAsThePeersReadThem) {
    CDInterpretation interpretation;
    // Nothing set: empty texts and no date-time.
    for (const CString& text :
         {interpretation.GetID(), interpretation.GetTypeID(), interpretation.GetStatusID(),
          interpretation.GetApprovedDiagnosis(), interpretation.GetAuthor(), interpretation.GetTranscriber()})
        EXPECT_TRUE(text.IsEmpty());
    COleDateTime when;
    EXPECT_FALSE(interpretation.GetTranscriptionDateTime(&when));

    interpretation.SetID(L"INT-1");
    interpretation.SetTypeID(L"REPORT");
    interpretation.SetStatusID(L"APPROVED");
    interpretation.SetAuthor(L"Reader^Rita^^Dr.");
    interpretation.SetTranscriber(L"Typist^Tina");
    // The text goes in with a lone line feed; the pydicom check at the end shows what stands in
    // the file for it.
    interpretation.SetApprovedDiagnosis(L"Line one.\nLine two.");
    interpretation.SetTranscriptionDateTime(COleDateTime(2024, 2, 29, 10, 20, 30));
    CDResults results;
    results.SetResultsID(L"RES-17");

    // Read back before any file is written, so a failure here points to the setter and getter and
    // not to the writing.
    ASSERT_TRUE(interpretation.GetTranscriptionDateTime(&when));
    EXPECT_EQ(when, COleDateTime(2024, 2, 29, 10, 20, 30));

    // The results ID is in one object's set and the other attributes in the other's, so both are
    // merged into one set before writing. Without either InsertSet the loop over kAttributes would
    // miss values.
    NDcm::CSet set;
    set.InsertValue(NDcm::tagSOPClassUID, CString(L"1.2.840.10008.5.1.4.1.1.88.11"));
    set.InsertValue(NDcm::tagSOPInstanceUID, CString(L"2.25.778"));
    set.InsertSet(results.GetDcmSet());
    set.InsertSet(interpretation.GetDcmSet());
    NTest::CTempDir dir;
    const std::string path = dir / "w.dcm";
    ASSERT_TRUE(NTest::WritePart10(set, path));
    // The same table that fed dump2dcm in the test above is now the expected output, so the
    // literals set here must agree with it. The diagnosis is left out because this test sets a
    // text of two lines, which differs from the table's.
    for (const auto& [tag, value] : kAttributes)
        if (std::string(tag) != "4008,0115") {
            EXPECT_EQ(DumpValue(path, tag), value) << tag;
        }
    std::string stored;
    // Python's repr turns the control characters into visible escapes, so CR LF arrives as the
    // four characters \r\n. That is why the expected string doubles its backslashes; its last line
    // feed is the one that print adds.
    NTest::Run("/usr/bin/python3 -c \"import pydicom; print(repr(pydicom.dcmread('" + path +
                   "')[0x40080115].value))\" 2>&1",
               &stored);
    // Lines end in CR LF in the file, as the standard has them.
    EXPECT_EQ(stored, "'Line one.\\r\\nLine two.'\n");
}

TEST(Results, TheDiagnosisComesWithoutCarriageReturns) {
    // A stray carriage return in a file that pydicom wrote, and CR LF in a
    // data set that a RIS layer made in memory.
    NTest::CTempDir dir;
    const std::string path = dir / "cr.dcm";
    std::string out;
    // The doubled backslashes reach Python as \r and \n, which it then turns into real control
    // characters. The VR is given with the value, and the transfer syntax UID must agree with the
    // two encoding flags: explicit VR, little endian.
    ASSERT_EQ(NTest::Run("/usr/bin/python3 -c \"import pydicom; from pydicom.dataset import Dataset, FileMetaDataset; "
                         "d = Dataset(); d.SOPClassUID = '1.2.840.10008.5.1.4.1.1.88.11'; d.SOPInstanceUID = '2.25.9'; "
                         "d.add_new(0x40080115, 'LT', 'Line one.\\r\\nLine\\rtwo.\\r'); "
                         "m = FileMetaDataset(); m.TransferSyntaxUID = '1.2.840.10008.1.2.1'; "
                         "m.MediaStorageSOPClassUID = d.SOPClassUID; m.MediaStorageSOPInstanceUID = d.SOPInstanceUID; "
                         "d.file_meta = m; d.is_little_endian = True; d.is_implicit_VR = False; d.save_as('" +
                             path + "', write_like_original=False)\" 2>&1",
                         &out),
              0)
        << out;
    std::unique_ptr<NDcm::CSet> set = NTest::ReadPart10(path);
    ASSERT_TRUE(set);
    CDInterpretation fromFile;
    fromFile.SetDcmSet(*set);
    // Each carriage return is dropped and nothing takes its place: CR LF becomes a plain line
    // feed, the stray one between "Line" and "two." joins the words to "Linetwo.", and the one at
    // the end disappears.
    EXPECT_EQ(Utf8(fromFile.GetApprovedDiagnosis()), "Line one.\nLinetwo.");

    CDInterpretation inMemory;
    // A text that already has CR LF is kept as it is, without a second carriage return, as the
    // look into the data set below shows.
    inMemory.SetApprovedDiagnosis(L"Line one.\r\nLine two.\r\n");
    EXPECT_EQ(Utf8(inMemory.GetApprovedDiagnosis()), "Line one.\nLine two.\n");
    // Only the reading drops them.
    EXPECT_EQ(Utf8(inMemory.GetDcmSet().GetString(NDcm::tagInterpretationDiagnosisDescription)),
              "Line one.\r\nLine two.\r\n");
}

TEST(Results, TranscriptionDateAndTimeMustBothMakeAMoment) {
    // The last two rows have the right number of digits but name no moment: 2023 has no 29
    // February, and 251000 would be hour 25. A null pointer stands for a missing half, and one
    // half alone is not enough.
    const struct {
        const wchar_t* date;
        const wchar_t* time;
        bool valid;
    } cases[] = {{L"20240229", L"102030", true},
                 {L"20240229", nullptr, false},
                 {nullptr, L"102030", false},
                 {L"20230229", L"102030", false},
                 {L"20240229", L"251000", false}};
    for (const auto& c : cases) {
        CDInterpretation interpretation;
        // The set that MakeSet returns is gone at the end of this statement. The getter below can
        // still work because the interpretation holds a copy.
        interpretation.SetDcmSet(*NTest::MakeSet(
            {{NDcm::tagInterpretationTranscriptionDate, c.date}, {NDcm::tagInterpretationTranscriptionTime, c.time}}));
        COleDateTime when;
        EXPECT_EQ(interpretation.GetTranscriptionDateTime(&when), c.valid)
            << (c.date ? Utf8(c.date) : "-") << " " << (c.time ? Utf8(c.time) : "-");
    }
}

// The exception a call throws, by its class name; empty when none.
template <class Call>
std::string Thrown(Call call) {
    // Exceptions are thrown here as pointers, so the handler has to free the object with Delete.
    // The name is copied first, since it cannot be asked for afterwards. An exception of another
    // type is not caught and fails the calling test.
    try {
        call();
    } catch (CException* e) {
        const std::string name = e->GetRuntimeClassName();
        e->Delete();
        return name;
    }
    return std::string();
}

TEST(Results, InterpretationsKeepTheirLinks) {
    // The patient takes over the study, so only a plain pointer is kept for the comparisons. It
    // stays valid as long as the patient holds the study; the same goes for results and its study
    // below.
    CDStudy* study = nullptr;
    CDPatient patient;
    {
        auto made = std::make_unique<CDStudy>();
        study = made.get();
        patient.AddStudy(std::move(made));
    }
    auto owned = std::make_unique<CDResults>();
    CDResults* results = owned.get();
    study->AddResults(std::move(owned));
    // Interpretations are handed over as plain pointers. The test frees only those it takes back
    // with RemoveInterpretation, so each of those goes straight into a unique_ptr.
    auto* first = new CDInterpretation;
    auto* second = new CDInterpretation;
    results->AddInterpretation(first);
    results->AddInterpretation(second);

    auto* front = new CDInterpretation;
    // Inserting at 0 moves the others up by one, so the order becomes front, first, second.
    results->AddInterpretationAt(0, front);
    ASSERT_EQ(results->GetInterpretationCount(), 3);
    EXPECT_EQ(results->GetInterpretation(0), front);
    EXPECT_EQ(results->GetInterpretation(1), first);
    EXPECT_EQ(results->GetInterpretation(2), second);
    EXPECT_EQ(front->GetResults(), results);
    EXPECT_EQ(front->GetStudy(), study);
    EXPECT_EQ(front->GetPatient(), &patient);
    EXPECT_EQ(results->GetPatient(), &patient);

    // Removal by pointer hands the object back and cuts its links to results, study and patient,
    // while its own data set goes on working. The later ones move down: second goes from index 2
    // to 1.
    std::unique_ptr<CDInterpretation> removed(results->RemoveInterpretation(first));
    EXPECT_EQ(removed.get(), first);
    EXPECT_EQ(removed->GetResults(), nullptr);
    EXPECT_EQ(removed->GetStudy(), nullptr);
    EXPECT_EQ(removed->GetPatient(), nullptr);
    EXPECT_EQ(results->GetInterpretationCount(), 2);
    EXPECT_EQ(results->GetInterpretation(1), second);
    removed->SetID(L"still usable");
    EXPECT_EQ(Utf8(removed->GetID()), "still usable");

    // The literal 0 picks the overload that takes an index, because an exact int match wins over a
    // conversion to a null pointer.
    std::unique_ptr<CDInterpretation> byIndex(results->RemoveInterpretation(0));
    EXPECT_EQ(byIndex.get(), front);
    EXPECT_EQ(front->GetResults(), nullptr);

    // A slot that holds no interpretation, and an interpretation these
    // results do not hold, throw; nothing is taken or changed.
    auto stray = std::make_unique<CDInterpretation>();
    // One interpretation is left at this point, so index 0 is the only one filled, and 1, -1 and 2
    // are all out of range. The failed insertion must leave stray with its unique_ptr, or it would
    // be freed twice.
    const std::string invalid = "CInvalidArgException";
    EXPECT_EQ(Thrown([&] { results->RemoveInterpretation(1); }), invalid);
    EXPECT_EQ(Thrown([&] { results->RemoveInterpretation(-1); }), invalid);
    EXPECT_EQ(Thrown([&] { results->RemoveInterpretation(stray.get()); }), invalid);
    EXPECT_EQ(Thrown([&] { results->AddInterpretationAt(2, stray.get()); }), invalid);
    EXPECT_EQ(Thrown([&] { results->AddInterpretation(nullptr); }), invalid);
    EXPECT_EQ(stray->GetResults(), nullptr);
    ASSERT_EQ(results->GetInterpretationCount(), 1);
    EXPECT_EQ(results->GetInterpretation(0), second);

    // Results handed back by the study no longer reach it.
    std::unique_ptr<CDResults> back = study->RemoveResults(0);
    // The results still hold second, so that link stays; only the step from the results up to the
    // study is cut.
    EXPECT_EQ(second->GetStudy(), nullptr);
    EXPECT_EQ(second->GetResults(), back.get());
}

} // namespace
