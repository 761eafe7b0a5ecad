// The service tables from a "service.xml" of the test's own: which SOP
// classes are taken, which transfer syntaxes go with them, and a file that
// cannot be loaded.
#include "tagstream/servicetable.h"

#include "definitionfixture.h"
#include "tagstream/definitionfile.h"
#include "tagstream/dictionary.h"
#include "tagstream/resourcenotfound.h"

#include <gtest/gtest.h>

using namespace NDcm;

namespace {

// The tests write a "service.xml" of their own into the fixture's directory and then ask the table
// getters for UID lists. Loading happens inside a getter call, so a missing or broken file shows
// up there as an exception, and the file has to be in place before the getter that is meant to
// succeed. Texts turns the lists into strings, so the comparisons also check order and repeated
// entries.
class ServiceTableTest : public NTest::CDefinitionFileTest {
protected:
    // Binds the prefix "service" to the namespace the loader accepts. The prefix test calls Write
    // directly because it needs another namespace.
    void WriteService(const std::string& body) {
        Write("service.xml", "service:service_class_list", "http://www.lumivue.org/schemas/service", body);
    }
};

std::vector<CString> Texts(const RG<CGUID>& uids) {
    std::vector<CString> out;
    for (const CGUID& uid : uids) out.push_back(uid.ToString());
    return out;
}

} // namespace

TEST_F(ServiceTableTest, ClassesAndTheirTransferSyntaxes) {
    WriteService(R"(
  <service:service_class name="STORAGE">
    <service:sop name="CT Image Storage" uid="1.2.840.10008.5.1.4.1.1.2" accept="yes"/>
    <service:sop name="Refused Storage" uid="1.2.3.4" accept="no"/>
    <service:sop name="Capital Storage" uid="1.2.3.5" accept="Yes"/>
    <service:sop name="Twice" uid="1.2.3.6" accept="yes"/>
    <service:ts uid="1.2.840.10008.1.2.1" accept="yes"/>
    <service:ts uid="1.2.840.10008.1.2" accept="yes"/>
    <service:ts uid="1.2.840.10008.1.2.1" accept="yes"/>
    <service:ts uid="1.2.840.10008.1.2.4.50" accept="no"/>
  </service:service_class>
  <service:service_class name="find">
    <service:sop name="Study Root FIND" uid="1.2.840.10008.5.1.4.1.2.2.1" accept="yes"/>
    <service:sop name="Twice again" uid="1.2.3.6" accept="yes"/>
    <service:ts uid="1.2.840.10008.1.2" accept="yes"/>
  </service:service_class>
  <service:service_class name="verification">
    <service:sop name="Verification" uid="1.2.840.10008.1.1" accept="yes"/>
  </service:service_class>
  <service:service_class>
    <service:sop uid="1.2.3.7" accept="yes"/>
  </service:service_class>)");

    EXPECT_EQ(Texts(GetStorageSopClassTable()), (std::vector<CString>{L"1.2.840.10008.5.1.4.1.1.2", L"1.2.3.6"}));
    EXPECT_EQ(Texts(GetFindSopClassTable()), (std::vector<CString>{L"1.2.840.10008.5.1.4.1.2.2.1", L"1.2.3.6"}));
    EXPECT_EQ(Texts(GetSopClassTable()),
              (std::vector<CString>{L"1.2.840.10008.5.1.4.1.1.2", L"1.2.3.6", L"1.2.840.10008.5.1.4.1.2.2.1",
                                    L"1.2.3.6", L"1.2.840.10008.1.1", L"1.2.3.7"}));
    // A repeated syntax is kept once, at its first position, and file order holds otherwise.
    EXPECT_EQ(Texts(GetTSTable(CGUID(L"1.2.840.10008.5.1.4.1.1.2"))),
              (std::vector<CString>{L"1.2.840.10008.1.2.1", L"1.2.840.10008.1.2"}));
    // The lists are not merged: storage would also have given 1.2.840.10008.1.2.1, which find does
    // not list.
    EXPECT_EQ(Texts(GetTSTable(CGUID(L"1.2.3.6"))), (std::vector<CString>{L"1.2.840.10008.1.2"}))
        << "the later service class wins";
    EXPECT_TRUE(GetTSTable(CGUID(L"1.2.840.10008.1.1")).IsEmpty()) << "a class that lists no syntax";
    EXPECT_TRUE(GetTSTable(CGUID(L"1.2.3.4")).IsEmpty()) << "not accepted";
    EXPECT_TRUE(GetTSTable(CGUID(L"9.9.9")).IsEmpty()) << "unknown";

    // Every listed class gets its name, accepted or not.
    CString name;
    EXPECT_TRUE(LookupUIDDescr(&name, CGUID(L"1.2.3.4")));
    EXPECT_EQ(name, L"Refused Storage");
    EXPECT_TRUE(LookupUIDDescr(&name, CGUID(L"1.2.3.5")));
    EXPECT_EQ(name, L"Capital Storage");
}

TEST_F(ServiceTableTest, AFileThatCannotBeLoadedIsTriedAgain) {
    const std::string path = m_dir / "service.xml";
    // Content without characters skips the write, so that pass meets a missing file; the other
    // meets a start tag that is cut off.
    for (const char* content : {"", "<service:service_class_list"}) {
        if (*content) NTest::WriteFile(path, content);
        try {
            GetStorageSopClassTable();
            ADD_FAILURE() << "no exception";
        } catch (const CGResourceNotFoundException& e) {
            EXPECT_NE(e.GetResource().Find(L"service.xml"), -1);
        }
    }
    // One entry for each pass shows that the second call really tried to load again instead of
    // repeating a remembered failure.
    EXPECT_EQ(m_log.Count({"<E>", ":10383]", "internal error: ", ": while loading/compiling ", "service.xml"}), 2);

    WriteService(
        R"(<service:service_class name="storage"><service:sop uid="1.2.3" accept="yes"/></service:service_class>)");
    // The two failures leave nothing behind that blocks a later good file.
    EXPECT_EQ(Texts(GetStorageSopClassTable()), (std::vector<CString>{L"1.2.3"}));
}

TEST_F(ServiceTableTest, TheFilesOwnPrefixBinding) {
    // A document in another namespace under the same prefix gives nothing.
    Write("service.xml", "service:service_class_list", "urn:something-else",
          R"(<service:service_class name="storage"><service:sop uid="1.2.3" accept="yes"/></service:service_class>)");
    // Elements are matched by namespace URI, not by prefix, and a mismatch gives an empty table
    // instead of an exception.
    EXPECT_TRUE(GetStorageSopClassTable().IsEmpty());
}
