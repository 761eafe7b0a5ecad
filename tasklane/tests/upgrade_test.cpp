// The conversion of older installations' list definitions: old keys
// written straight into a fresh store with sqlite3, read back as the new
// definitions, and the lock that keeps processes starting together from
// converting twice.
#include "listfixture.h"

#include "orderlink/risplugin.h"
#include "platform/sharedfile.h"
#include "tagstream/set.h"
#include "tasklane/listupgrade.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

using NTest::CListTest;

// The UIDs of the two old worklists. The conversion keeps them, so the new definitions are found
// under these as key names.
constexpr const char* kOldUnreadUid = "1.2.3.44.1";
constexpr const char* kOldSmithUid = "1.2.3.44.2";

// SQL that writes keys and values as an older installation left them.
class COldKeys {
public:
    // A key below the key known as parent ("impls": the RIS layer's "Implementation" key).
    COldKeys& Key(const std::string& alias, const std::string& parent, const std::string& name) {
        // Row ids are not known until the SQL runs, so each new key's id is stored under its alias
        // and looked up from there. The parent must have been added before its children, and a key
        // before its values.
        m_sql += "INSERT INTO keys(parent, name, folded) VALUES(" + Id(parent) + ", " + Quote(name) + ", " +
                 Quote(Lower(name)) + ");\nINSERT INTO temp.ids VALUES(" + Quote(alias) + ", last_insert_rowid());\n";
        return *this;
    }
    COldKeys& Text(const std::string& key, const std::string& name, const std::string& value) {
        // The numbers 1, 4 and 7 passed by these three methods are the Windows registry types of a
        // string, a double word and a multi-string.
        return Value(key, name, 1, Quote(value));
    }
    COldKeys& Dword(const std::string& key, const std::string& name, unsigned value) {
        return Value(key, name, 4, std::to_string(value));
    }
    COldKeys& Multi(const std::string& key, const std::string& name, const std::vector<std::string>& lines) {
        // Starting from an empty string lets a list without lines give valid SQL. Two lines become
        // '' || '00100020' || char(0) || 'zz' || char(0), so each entry carries its own
        // terminator.
        std::string data = "''";
        for (const auto& line : lines) data += " || " + Quote(line) + " || char(0)";
        return Value(key, name, 7, data);
    }
    std::string Sql() const {
        // The temporary table lives as long as one sqlite3 connection, so the text has to be run
        // in one piece. The "implementation" key must be in the store already, or "impls" finds no
        // row and the keys have no parent.
        return "CREATE TEMP TABLE ids(alias TEXT PRIMARY KEY, id INTEGER);\n"
               "INSERT INTO temp.ids SELECT 'impls', id FROM keys WHERE folded = 'implementation';\n" +
               m_sql;
    }

private:
    // The data is inserted as an SQL expression, so callers quote texts themselves; this is what
    // lets Multi pass a concatenation.
    COldKeys& Value(const std::string& key, const std::string& name, int type, const std::string& data) {
        m_sql += "INSERT INTO vals(key, name, folded, type, data) VALUES(" + Id(key) + ", " + Quote(name) + ", " +
                 Quote(Lower(name)) + ", " + std::to_string(type) + ", " + data + ");\n";
        return *this;
    }
    static std::string Id(const std::string& alias) { return "(SELECT id FROM temp.ids WHERE alias = " + Quote(alias) + ")"; }
    // Doubles the single quotes, as SQL wants: Status1 = 'CREATED' is written as 'Status1 =
    // ''CREATED'''. The old queries are full of them.
    static std::string Quote(const std::string& text) {
        std::string out = "'";
        for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
        return out + "'";
    }
    static std::string Lower(std::string text) {
        // The cast keeps bytes above 127 from reaching tolower as negative numbers, for which it
        // is undefined.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::string m_sql;
};

// Fills the test's store behind the program's back with the sqlite3 tool, lets the upgrade run on
// it and reads the result with plain SQL, so neither side depends on the code under test. Write
// and WriteOldInstallation prepare; Values, Definitions, OldKeys and Store look at what came out.
// The log, counted by message number, shows how often a conversion took place.
class ListUpgrade : public CListTest {
protected:
    void SetUp() override {
        CListTest::SetUp();
        // The RIS layer's key of the implementation exists before the plug-in is asked.
        Sub(CString());
    }
    void Write(const COldKeys& keys) {
        const std::string file = m_dir / "old.sql";
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before sqlite3 reads it. The tool's error output is folded into the text that a failed
        // assertion prints.
        std::ofstream(file) << keys.Sql();
        std::string out;
        ASSERT_EQ(NTest::Run("sqlite3 '" + MachineFile() + "' < '" + file + "' 2>&1", &out), 0) << out;
    }
    // An "Internal" key without the study list and with a worklist server,
    // and "Local Worklist" with two old internal worklists.
    void WriteOldInstallation() {
        // Holds more than plain cases: a study list switched off, a collapse criterion "zz" that
        // is no tag, two conditions on Modality, a query in brackets, and a field name,
        // OtherPatientID, that ends in another one.
        Write(COldKeys()
                  .Key("internal", "impls", "Internal")
                  .Dword("internal", "StudyRootList", 0)
                  .Text("internal", "AETitle", "WLMSCP")
                  .Text("internal", "Host", "ris.example")
                  .Dword("internal", "Port", 2005)
                  .Key("old", "impls", "Local Worklist")
                  .Text("old", "FileName", "LocalWL.dll")
                  .Key("oldlists", "old", "Worklists")
                  .Key("unread", "oldlists", "Old Unread")
                  .Text("unread", "UID", kOldUnreadUid)
                  .Text("unread", "Type", "unread")
                  .Text("unread", "Query", "Status1 = 'CREATED'")
                  .Multi("unread", "CollapseCriteria", {"00100020", "zz"})
                  .Multi("unread", "PriorCriteria", {"00100020"})
                  .Text("unread", "PriorQuery", "PatientSex = 'F'")
                  .Dword("unread", "Eliminate", 1)
                  .Dword("unread", "MaxNumberOfPriors", 3)
                  .Key("smith", "oldlists", "Smith")
                  .Text("smith", "UID", kOldSmithUid)
                  .Text("smith", "Type", "Review")
                  .Text("smith", "Query",
                        "(PatientName LIKE 'SMITH%' AND OtherPatientID = 'X1' AND StudyDate Between '%DATE-7%' AND "
                        "'%DATE%' AND Modality = 'CT' AND Modality = 'MR')")
                  .Multi("smith", "CollapseCriteria", {"00100020"})
                  .Multi("smith", "PriorCriteria", {})
                  .Text("smith", "PriorQuery", "")
                  .Dword("smith", "Eliminate", 0)
                  .Dword("smith", "MaxNumberOfPriors", 16));
    }
    // The values of a key, a multi-string's entries ended by "|" (the
    // shell's text functions would stop at the first terminator).
    std::string Values(const std::string& keyName) {
        // The rows come as name=HEX, sorted by the lower-case name, so the expected texts do not
        // depend on the order of writing.
        const std::string rows = Sql("SELECT v.name || '=' || hex(v.data) FROM vals v JOIN keys k ON v.key = k.id "
                                     "WHERE k.name = '" + keyName + "' ORDER BY v.folded");
        std::string out;
        for (std::size_t at = 0; at < rows.size();) {
            // Relies on a line feed after each row, the last one too, as the next row is taken to
            // start just behind it.
            const std::size_t eq = rows.find('=', at), end = rows.find('\n', at);
            out += rows.substr(at, eq + 1 - at);
            // Two hex digits make one character: "41" gives "A", and "00" gives the "|" that ends
            // an entry.
            for (std::size_t i = eq + 1; i + 1 < end; i += 2) {
                const char c = static_cast<char>(std::stoi(rows.substr(i, 2), nullptr, 16));
                out += c == '\0' ? '|' : c;
            }
            out += '\n';
            at = end + 1;
        }
        return out;
    }
    // One line for each definition below "Lumivue Default", its key name and its description,
    // sorted by key name. Keys of the same name elsewhere in the store are left out by following
    // the parents.
    std::string Definitions() {
        return Sql("SELECT k.name || ' ' || v.data FROM keys k JOIN vals v ON v.key = k.id WHERE v.name = "
                   "'Description' AND k.parent = (SELECT id FROM keys WHERE name = 'Worklists' AND parent = "
                   "(SELECT id FROM keys WHERE name = 'Lumivue Default')) ORDER BY k.name");
    }
    // Asks for both spellings of the old worklist key, since the tests use either. An empty answer
    // means that all of them were removed.
    std::string OldKeys() {
        return Sql("SELECT name FROM keys WHERE name IN ('Internal', 'Local Worklist', 'LocalWorklist') ORDER BY name");
    }
    // All values of the store in the order of their rows, with the keys they belong to. Two equal
    // snapshots show that a run in between left the values as they were.
    std::string Store() { return Sql("SELECT k.id, v.name, v.data FROM vals v JOIN keys k ON v.key = k.id ORDER BY v.id"); }
};

// Covers a full conversion and then a second run on its result, which must change and log nothing
// more.
TEST_F(ListUpgrade, OldKeysBecomeDefinitionsOnceAndAreRemoved) {
    WriteOldInstallation();
    NListUpgrade::UpgradeImplementation(KeyPath());

    // The study list was switched off; no default worklist is added beside converted ones.
    EXPECT_EQ(Definitions(), std::string("1.2.3.44.1 Old Unread\n1.2.3.44.2 Smith\n") +
                                 "1.2.999.31.4107.3.1 Local Patients\n1.2.999.31.4107.3.5 DICOM Modality Worklist\n");
    // Comes from the old "Internal" key: its Host, AETitle and Port are joined into the source in
    // that order.
    EXPECT_EQ(Values("1.2.999.31.4107.3.5"),
              "Description=DICOM Modality Worklist\nListUID=1.2.999.31.4107.3.5\n"
              "Source=DICOM ris.example WLMSCP 2005\nType=12\n");
    // OtherPatientID is not taken for PatientID, % becomes *, the old date
    // variables the new ones, and two conditions on a field two values.
    EXPECT_EQ(Values(kOldSmithUid),
              "AllowAsPrior=1\nCollapse=(0010, 0020) |\nDescription=Smith\nListUID=1.2.3.44.2\nMaxNumberOfPriors=16\n"
              "QueryActive=(0008, 0020) %TODAY-7%-%TODAY%|(0008, 0061) CT\\MR|(0010, 0010) SMITH*|"
              "(0010, 1000) X1|\nQueryPrior=|\nSourceActive=Local|\nSourcePrior=Local|\nType=9\n");
    // The prior query is made of both old values: the criterion 00100020 gives an element without
    // a value, and PatientSex = 'F' gives (0010, 0040) with F. This list had Eliminate set and
    // ends with AllowAsPrior=0, while Smith had it clear and ends with 1.
    EXPECT_EQ(Values(kOldUnreadUid),
              "AllowAsPrior=0\nCollapse=(0010, 0020) |\nDescription=Old Unread\nListUID=1.2.3.44.1\n"
              "MaxNumberOfPriors=3\nQueryActive=(0032, 000A) CREATED|\nQueryPrior=(0010, 0020) |(0010, 0040) F|\n"
              "SourceActive=Local|\nSourcePrior=Local|\nType=7\n");
    // The trailing bracket was left over.
    ASSERT_EQ(m_log->Logged(12765).size(), 1u) << m_log->Text();
    // The warning quotes the query with the field names already replaced by tags: PatientName
    // appears as [dcm00100010].
    EXPECT_NE(m_log->Logged(12765)[0].find("[dcm00100010] LIKE 'SMITH%'"), std::string::npos);
    EXPECT_EQ(m_log->Logged(12766).size(), 4u);
    // The entry that is no tag is dropped with a message, and the rest of the list is still
    // converted, as the Collapse value above shows.
    EXPECT_EQ(m_log->Logged(12777), std::vector<std::string>{"Could not convert tag:zz"});
    EXPECT_EQ(OldKeys(), "");

    const std::string before = Store();
    NListUpgrade::UpgradeImplementation(KeyPath());
    EXPECT_EQ(Store(), before);
    EXPECT_EQ(m_log->Logged(12765).size(), 1u);
}

// The old key does hold a worklist, "Gone", but its file name is empty. The list must not turn up
// among the definitions, and with nothing converted the store gets the default worklists, which
// the first test does not get.
TEST_F(ListUpgrade, AnOldKeyWithoutFileNameIsRemovedWithoutConversionAndAnEmptyStoreGetsTheDefaults) {
    Write(COldKeys()
              .Key("old", "impls", "LocalWorklist")
              .Text("old", "FileName", "")
              .Key("oldlists", "old", "Worklists")
              .Key("w", "oldlists", "Gone")
              .Text("w", "UID", "1.2.3.44.9"));
    NListUpgrade::UpgradeImplementation(KeyPath());
    EXPECT_EQ(OldKeys(), "");
    EXPECT_EQ(Definitions(), "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319374 Today\n"
                             "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319384 Unread\n"
                             "1.2.999.31.4107.1.19990617012.100.16.19990709.9122319394 Unverified\n"
                             "1.2.999.31.4107.3.1 Local Patients\n1.2.999.31.4107.3.2 Local Studies\n");
}

// Feeds single queries to the converter. The second case shows several rules at once: lower-case
// keywords are accepted, % becomes *, and two conditions on PatientID are joined by the backslash
// that separates values in DICOM, giving A*B\C.
TEST_F(ListUpgrade, OldQueryConditions) {
    const struct {
        const char* query;
        const char* expected; // tag and value of each element, "|"-separated
        size_t warnings;
    } cases[] = {
        {"[dcm00100010] LIKE 'SMITH%'", "(0010, 0010) SMITH*|", 0},
        {"PatientID like 'A%B' and PatientID = 'C'", "(0010, 0020) A*B\\C|", 0},
        {"StudyDate BETWEEN '%date+1%' AND '20240101'", "(0008, 0020) %TODAY+1%-20240101|", 0},
        // An unknown operator and an unclosed quote skip their conditions.
        {"PatientSex <> 'M' AND PatientName = 'X", "", 1},
        {"AccessionNumber = 'A1' OR", "(0008, 0050) A1|", 1},
    };
    for (const auto& c : cases) {
        NDcm::CSet set;
        // The log runs on through all cases, so the warnings of one case are the difference to the
        // count before it.
        const size_t before = m_log->Logged(12765).size();
        NListUpgrade::ConvertOldQuery(&set, CString::FromUtf8(c.query));
        std::string seen;
        for (const NDcm::CElement& element : set)
            seen += (element.GetTag().ToString() + L" " + element.GetValue().GetUnformattedString()).ToUtf8() + "|";
        EXPECT_EQ(seen, c.expected) << c.query;
        EXPECT_EQ(m_log->Logged(12765).size() - before, c.warnings) << c.query;
    }
}

TEST_F(ListUpgrade, AnEmptyActiveQueryIsRepairedFromTheOldDefinitionOfTheSameName) {
    {
        // The block closes the key before the repair looks for the definition.
        CGKey old;
        ASSERT_TRUE(old.OpenRemote(HKEY_LOCAL_MACHINE,
                                   L"Software\\Ostrel\\Vestral\\5.0\\HIS_RIS\\Implementation\\LocalWorklist\\"
                                   L"Worklists\\Mine",
                                   true));
        old.SetTagCString(L"Query", L"ReadingPhysician = 'DR%'");
    }
    NDcm::CSet set;
    EXPECT_FALSE(NListUpgrade::RepairActiveQuery(&set, L"mine")); // names compare with case
    // Works on the same set, still without the element, after the call with the wrong name was
    // refused.
    EXPECT_TRUE(NListUpgrade::RepairActiveQuery(&set, L"Mine"));
    EXPECT_EQ(set.GetString(NDcm::CTag(0x00081060)), L"DR*");
}

// Both processes are started before either is waited for, so they compete for the lock. The one
// that comes second has to find the old keys gone and leave the new definitions alone.
TEST_F(ListUpgrade, ProcessesStartingTogetherConvertOnce) {
    WriteOldInstallation();
    {
        NTest::CChild first([] {
            NListUpgrade::UpgradeImplementation(KeyPath());
            return std::string();
        });
        NTest::CChild second([] {
            NListUpgrade::UpgradeImplementation(KeyPath());
            return std::string();
        });
        EXPECT_EQ(first.Finish(), "");
        EXPECT_EQ(second.Finish(), "");
    }
    // The old installation yields this warning once per conversion, so a single entry from two
    // processes means that one of them converted.
    EXPECT_EQ(m_log->Logged(12765).size(), 1u) << m_log->Text();
    EXPECT_EQ(m_log->Logged(12777).size(), 1u);
    EXPECT_EQ(OldKeys(), "");
    // A default worklist here would mean that the later process took the store for one without
    // lists.
    EXPECT_EQ(Definitions().find("Today"), std::string::npos);
}

// Waits out the time-out of the lock.
class ListUpgradeLock : public ListUpgrade {};

// This process holds the lock for the whole life of the child, which has to give up waiting and
// still deliver a working plug-in.
TEST_F(ListUpgradeLock, AProcessThatCannotGetTheLockStartsWithoutConverting) {
    WriteOldInstallation();
    // The lock file lies beside the machine store and every user may open it.
    const std::string lockFile = NPlat::CMachineWideLock::FileOfName(NListUpgrade::kUpgradeMutex).ToUtf8();
    EXPECT_EQ(lockFile, MachineFile().substr(0, MachineFile().rfind('/')) + "/mutex.Ostrel.TaskLane.Upgrade.lock");
    NPlat::CMachineWideLock holder(NListUpgrade::kUpgradeMutex);
    // Nobody else uses the lock yet, so it must be had without waiting.
    ASSERT_TRUE(holder.Lock(0));
    EXPECT_EQ(NTest::Run("stat -c %a '" + lockFile + "' | grep -qx 644"), 0);
    // The child answers with a text, and an empty one stands for success. The lock is released
    // after the child has ended, so it had no chance to get it late.
    const std::string failure = NTest::RunInChild([] {
        std::unique_ptr<IRisImplementation> implementation(PNewIRisImplementation(KeyPath(), nullptr));
        return implementation ? std::string() : std::string("no implementation object");
    });
    holder.Unlock();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(m_log->Logged(12780),
              std::vector<std::string>{"Waiting for other process to upgrade TaskLane.dll took to long"});
    // The old keys stay as they were, so nothing is lost and they are still there to be converted
    // at a later start.
    EXPECT_EQ(OldKeys(), "Internal\nLocal Worklist\n");
    EXPECT_EQ(m_log->Logged(12765).size(), 0u);
}

} // namespace
