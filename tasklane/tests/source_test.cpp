// The source descriptor's stored form as lists keep it: parsed, written
// back, shown and judged valid, case by case; source lists in the registry;
// the configured database pipe and its host.
#include "tasklane/sources/source.h"

#include "basecraft/gkey.h"
#include "svcbridge/tests/registryroot.h"
#include "tasklane/sources/sourceutils.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const wchar_t* const kDefaultPipe = L"pipe\\Ostrel2\\Database\\ClientInterface";

std::string U(const CString& s) { return s.ToUtf8(); }

struct SParse {
    const wchar_t* text;
    const char* type;
    const char* host;
    const char* aeTitle;
    unsigned port;
    const char* written;
    const char* display;
    bool valid;
};

class SourceTest : public CServiceRegistryTest {};

TEST_F(SourceTest, StoredFormsReadWriteShowAndValidate) {
    const SParse cases[] = {
        {L"DICOM node1 AE1 4006", "DICOM", "node1", "AE1", 4006, "DICOM node1 AE1 4006", "DICOM AE1 4006", true},
        // A missing port stays at 104; a missing AE title makes it invalid.
        {L"DICOM node1 AE1", "DICOM", "node1", "AE1", 104, "DICOM node1 AE1 104", "DICOM AE1 104", true},
        {L"DICOM node1", "DICOM", "node1", "", 104, "DICOM node1  104", "DICOM  104", false},
        // A port that is no number, or is 0, or too large for 32 bits.
        {L"DICOM node1 AE1 41x", "DICOM", "node1", "AE1", 104, "DICOM node1 AE1 104", "DICOM AE1 104", true},
        {L"DICOM node1 AE1 0", "DICOM", "node1", "AE1", 0, "DICOM node1 AE1 0", "DICOM AE1 0", false},
        {L"DICOM node1 AE1 99999999999", "DICOM", "node1", "AE1", 104, "DICOM node1 AE1 104", "DICOM AE1 104", true},
        {L"Archeon h 7 AE 4006", "Archeon", "h", "AE", 4006, "Archeon h 7 AE 4006", "Archeon 7 AE 4006", true},
        {L"PACS 12 Open studies of today", "PACS", "", "", 104, "PACS 12 Open studies of today",
         "PACS Open studies of today", true},
        // No second word: no worklist id, and the whole text as name.
        {L"PACS", "PACS", "", "", 104, "PACS  PACS", "PACS PACS", false},
        {L"Local extra words", "Local", ".", "", 104, "Local", "Local", true},
        {L"KXS server1 pipe\\Db", "KXS", "server1", "", 104, "KXS server1 pipe\\Db", "KXS pipe\\Db", true},
        {L"KXS server1", "KXS", "server1", "", 104, "KXS server1 ", "KXS ", false},
        {L"OSTREL_QR qr1 pipe\\Qr", "OSTREL_QR", "qr1", "", 104, "OSTREL_QR qr1 pipe\\Qr", "OSTREL_QR pipe\\Qr", true},
        {L"DICOM_VOLUME /media/cd", "DICOM_VOLUME", "", "", 104, "DICOM_VOLUME /media/cd", "DICOM_VOLUME /media/cd",
         true},
        {L"Quantum h1 x", "", "h1", "", 104, "", " h1", false},
        {L"", "", "", "", 104, "", " ", false},
        // Quoted words, as the word reader takes them.
        {L"DICOM \"node one\" 'A\\'E' 11112", "DICOM", "node one", "A'E", 11112, "DICOM node one A'E 11112",
         "DICOM A'E 11112", true},
    };
    for (const SParse& c : cases) {
        SCOPED_TRACE(U(c.text));
        const CSource source{CString(c.text)};
        EXPECT_EQ(U(source.GetType()), c.type);
        EXPECT_EQ(U(source.GetHostname()), c.host);
        EXPECT_EQ(U(source.GetAETitle()), c.aeTitle);
        EXPECT_EQ(source.GetPortNumber(), c.port);
        EXPECT_EQ(U(source.GetString()), c.written);
        EXPECT_EQ(U(source.GetDisplayString()), c.display);
        EXPECT_EQ(source.IsValid(), c.valid);
    }
    const CSource local{CString(L"Local")};
    EXPECT_EQ(local.GetPipename(), kDefaultPipe);
    const CSource archive{CString(L"Archeon h 7 AE 4006")};
    EXPECT_EQ(archive.GetID(), L"7");
    const CSource pacs{CString(L"PACS 12 Open studies of today")};
    EXPECT_EQ(pacs.GetPacsWlID(), L"12");
    EXPECT_EQ(pacs.GetPacsName(), L"Open studies of today");
}

TEST_F(SourceTest, EveryUsedFieldSurvivesTheStoredFormButEmptyOnes) {
    CSource dicom(L"AE1", L"h1", 4006);
    CSource pacs(L"17", L"Open studies");
    CSource media;
    media.SetType(L"DICOM_VOLUME");
    media.SetDevice(L"/dev/sr0");
    CSource shared;
    shared.SetType(L"KXS");
    shared.SetHostname(L"srv");
    shared.SetPipename(L"pipe\\x");
    for (const CSource* s : {&dicom, &pacs, &media, &shared}) {
        const CSource back(s->GetString());
        EXPECT_EQ(back.GetString(), s->GetString());
        EXPECT_TRUE(back.IsValid());
    }
    // An empty AE title: two blanks, and the port is read as the AE title.
    dicom.SetAETitle(CString());
    EXPECT_EQ(dicom.GetString(), L"DICOM h1  4006");
    const CSource shifted(dicom.GetString());
    EXPECT_EQ(shifted.GetAETitle(), L"4006");
    EXPECT_EQ(shifted.GetPortNumber(), 104u);
    // A descriptor keeps what its type does not use when it is copied.
    CSource copy = pacs;
    copy.SetDevice(L"kept");
    CSource assigned;
    assigned = copy;
    EXPECT_EQ(assigned.GetDevice(), L"kept");
    EXPECT_EQ(assigned.GetPacsName(), L"Open studies");
}

TEST_F(SourceTest, TypeIndexesOfTheSourceDialog) {
    const wchar_t* const types[] = {L"Local", L"KXS", L"DICOM", L"DICOM_VOLUME", L"Archeon", L"PACS"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(NSource::GetTypeIndex(types[i]), i);
        EXPECT_EQ(NSource::GetTypeFromIndex(i), types[i]);
    }
    EXPECT_EQ(NSource::GetTypeIndex(L"OSTREL_QR"), -1);
    EXPECT_EQ(NSource::GetTypeIndex(L"local"), -1);
    EXPECT_TRUE(NSource::GetTypeFromIndex(6).IsEmpty());
    EXPECT_TRUE(NSource::GetTypeFromIndex(-1).IsEmpty());
}

TEST_F(SourceTest, ListsRoundTripThroughTheRegistryAndStopAtAnInvalidLine) {
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"HIS_RIS\\Implementation\\Test", true));
    RGQ<CSource> sources;
    sources.Add(std::make_unique<CSource>());
    sources.Add(std::make_unique<CSource>(L"AE1", L"h1", 4006));
    sources.Add(std::make_unique<CSource>(L"12", L"Open studies of today"));
    ASSERT_TRUE(NSource::SaveSources(key, L"Source", sources));
    RG<CString> lines;
    ASSERT_TRUE(key.GetTagRGCString(&lines, L"Source"));
    ASSERT_EQ(lines.GetSize(), 3);
    EXPECT_EQ(lines[0], L"Local");
    EXPECT_EQ(lines[1], L"DICOM h1 AE1 4006");
    EXPECT_EQ(lines[2], L"PACS 12 Open studies of today");
    EXPECT_EQ(NSource::GetStringDisplay(sources), L"Local, DICOM AE1 4006, PACS Open studies of today");
    EXPECT_TRUE(NSource::GetStringDisplay(RGQ<CSource>()).IsEmpty());

    RGQ<CSource> read;
    ASSERT_TRUE(NSource::LoadSources(read, key, L"Source"));
    ASSERT_EQ(read.GetSize(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(read[i]->GetString(), sources[i]->GetString());

    ASSERT_TRUE(key.SetTagRGCString(L"Broken", RG<CString>{L"Local", L"DICOM node1", L"PACS 3 x"}));
    RGQ<CSource> partial;
    EXPECT_FALSE(NSource::LoadSources(partial, key, L"Broken"));
    ASSERT_EQ(partial.GetSize(), 1);
    EXPECT_EQ(partial[0]->GetType(), L"Local");
    RGQ<CSource> none;
    EXPECT_FALSE(NSource::LoadSources(none, key, L"Missing"));
    EXPECT_EQ(none.GetSize(), 0);
}

TEST_F(SourceTest, TheDatabasePipeComesFromTheServicesKeyWithoutItsServer) {
    EXPECT_EQ(NSource::GetDefaultPipename(), kDefaultPipe);
    CGKey key;
    ASSERT_TRUE(key.OpenVestral(L"Services", true));
    const struct {
        const wchar_t* value;
        const wchar_t* pipe;
    } cases[] = {
        {L"\\\\dbserver\\pipe\\Other\\Db", L"pipe\\Other\\Db"},
        {L"\\\\.\\pipe\\Mine", L"pipe\\Mine"},
        {L"\\\\lonely", L"lonely"},
        {L"pipe\\Plain", L"pipe\\Plain"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", c.value));
        EXPECT_EQ(NSource::GetDefaultPipename(), c.pipe);
    }
    CSource dicom(L"AE1", L"h1", 4006);
    EXPECT_TRUE(NSource::GetFullPipename(dicom).IsEmpty());
    CSource shared(CString(L"KXS srv pipe\\Db"));
    EXPECT_EQ(NSource::GetFullPipename(shared), L"\\\\srv\\pipe\\Db");
}

// The host of the database service is read once per process: each case
// runs in a fresh one.
void ExpectHost(const wchar_t* value, const char* host) {
    if (value) {
        CGKey key;
        ASSERT_TRUE(key.OpenVestral(L"Services", true));
        ASSERT_TRUE(key.SetTagCString(L"DatabaseClientInterface", value));
    }
    std::exit(NSource::GetLocalHostname().ToUtf8() == host &&
                      NSource::GetFullPipename(CSource()) ==
                          L"\\\\" + CString::FromUtf8(host) + L"\\" + NSource::GetDefaultPipename()
                  ? 0
                  : 1);
}

TEST_F(SourceTest, TheLocalHostIsTheServerOfTheConfiguredPipe) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExpectHost(nullptr, "."), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExpectHost(L"\\\\.\\pipe\\Mine", "."), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExpectHost(L"\\\\dbserver\\pipe\\Db", "dbserver"), testing::ExitedWithCode(0), "");
    // A pipe path without a server part is this computer's.
    EXPECT_EXIT(ExpectHost(L"pipe\\Db", "."), testing::ExitedWithCode(0), "");
}

} // namespace
