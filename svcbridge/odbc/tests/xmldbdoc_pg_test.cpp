// Tables through XML and back on PostgreSQL's ODBC driver: a private
// server (initdb and postgres as the postgres account, on a socket folder
// and port of the test's own), stopped by its process id; rows compared
// with psql.
#include "svcbridge/odbc/xmldbdoc.h"

#include "basecraft/xmlutil.h"
#include "svcbridge/odbc/odbcutils.h"
#include "svcbridge/odbc/tests/odbcfixture.h"
#include "testsupport/logcapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using NOdbcTest::Quoted;

class PostgresServer {
public:
    PostgresServer() {
        NTest::Run("ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 | tr -d '\\n'", &m_bin);
        if (m_bin.empty() || !NTest::Exists(m_bin + "/initdb")) return;
        m_port = std::to_string(41000 + getpid() % 20000);
        chmod(m_dir.Path().c_str(), 0755);
        // setpriv runs the program itself, so that $! is the server's id.
        const std::string as = geteuid() == 0 ? "setpriv --reuid=postgres --regid=postgres --init-groups " : "";
        if (geteuid() == 0) NTest::Run("chown postgres " + Quoted(m_dir.Path()));
        std::string out;
        if (NTest::Run(as + Quoted(m_bin + "/initdb") + " -D " + Quoted(m_dir / "data") +
                           " -A trust -U postgres -E UTF8 --locale=C --no-sync >/dev/null 2>&1") != 0)
            return;
        NTest::Run(as + Quoted(m_bin + "/postgres") + " -D " + Quoted(m_dir / "data") + " -k " +
                       Quoted(m_dir.Path()) + " -p " + m_port + " -c listen_addresses= -c fsync=off > " +
                       Quoted(m_dir / "server.log") + " 2>&1 & echo $!",
                   &out);
        m_pid = out.substr(0, out.find('\n'));
        for (int i = 0; i < 600; ++i) {
            if (NTest::Run(Quoted(m_bin + "/pg_isready") + " -q -h " + Quoted(m_dir.Path()) + " -p " + m_port) == 0) {
                m_ready = true;
                break;
            }
            usleep(50000);
        }
    }
    ~PostgresServer() {
        if (m_pid.empty()) return;
        // Until it is gone or only a zombie that nobody reaps.
        NTest::Run("kill -INT " + m_pid + "; for i in $(seq 600); do s=$(ps -o stat= -p " + m_pid +
                   "); case \"$s\" in ''|Z*) break;; esac; sleep 0.05; done");
    }
    bool Ready() const { return m_ready; }
    std::string Log() const { return NTest::ReadFile(m_dir / "server.log"); }
    std::string Psql(const std::string& database, const std::string& sql) {
        NTest::WriteFile(m_dir / "in.sql", sql);
        std::string out;
        const int status = NTest::Run("psql -X -q -At -v ON_ERROR_STOP=1 -P null='<NULL>' -h " +
                                          Quoted(m_dir.Path()) + " -p " + m_port + " -U postgres -d " + database +
                                          " -f " + Quoted(m_dir / "in.sql") + " 2>&1",
                                      &out);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    bool AddDsn(const std::string& dsn, const std::string& database) {
        RG<CString> attributes;
        for (const std::string& a : {"DSN=" + dsn, "Database=" + database, "Servername=" + m_dir.Path(),
                                     "Port=" + m_port, std::string("Username=postgres")})
            attributes.Add(CString::FromUtf8(a));
        return NSOdbcUtils::OdbcConfigDSN(L"test", attributes, L"PostgreSQL Unicode", true);
    }

private:
    NTest::CTempDir m_dir;
    std::string m_bin, m_port, m_pid;
    bool m_ready = false;
};

TEST(XmlDbTransferPostgres, RoundTripGivesTheSameRows) {
    ASSERT_TRUE(NOdbcTest::HaveTool("psql"));
    std::string drivers;
    NTest::Run(NOdbcTest::IniEnvironment() + "odbcinst -q -d", &drivers);
    ASSERT_NE(drivers.find("[PostgreSQL Unicode]"), std::string::npos)
        << "PostgreSQL's ODBC driver is missing: scripts/deps.sh installs odbc-postgresql";
    PostgresServer server;
    ASSERT_TRUE(server.Ready()) << "no PostgreSQL server could be started: scripts/deps.sh installs postgresql\n"
                                << server.Log();
    NTest::CTempDir dir;
    NTest::CLogCapture log(dir / "log.txt");
    server.Psql("postgres", "create database lvsource; create database lvtarget;");
    const std::string schema = "create table people(id text primary key, name text, age integer, "
                               "weight double precision, photo_note varchar(20));";
    server.Psql("lvsource", schema +
                                "insert into people values('O''Brien', repeat('ab', 50000), 41, 72.5, 'a]]>b'),"
                                "('k2', '日本語のテキスト', null, null, null), ('k3', '', 0, -1.25, ']]>]]>');");
    server.Psql("lvtarget", schema + "insert into people values('k3', 'old', 1, 2, 'x');");
    ASSERT_TRUE(server.AddDsn("LvPgSource", "lvsource"));
    ASSERT_TRUE(server.AddDsn("LvPgTarget", "lvtarget"));

    IXMLDOMDocument2Ptr doc = NGXml::CreateDocumentX(CString(), false, false, false);
    doc->appendChild(doc->createElement(L"Transfer"));
    RG<CString> tables, keys;
    tables.Add(L"people");
    keys.Add(L"id");
    EXPECT_TRUE(NSXMLDBDoc::DBToXML(doc->get_documentElement(), L"LvPgSource", tables, keys)) << log.Text();
    NGXml::SetAttribute(doc->selectSingleNode(L"//Database"), L"DSN", L"LvPgTarget");
    EXPECT_TRUE(NSXMLDBDoc::XMLToDB(doc, false)) << log.Text();

    const std::string rows = "select id, md5(name), length(name), age, weight, photo_note from people order by id;";
    EXPECT_EQ(server.Psql("lvtarget", rows), server.Psql("lvsource", rows));
    EXPECT_EQ(server.Psql("lvtarget", "select length(name) from people where id = 'O''Brien';"), "100000\n");
    NOdbcTest::RemoveDsn("LvPgSource");
    NOdbcTest::RemoveDsn("LvPgTarget");
}

} // namespace
