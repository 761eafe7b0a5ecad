// Sheet printing into PDF files, read back with poppler: pdftotext for the
// texts and where they lie, pdftoppm for the image.
#include "basecraft/sheetprint.h"
#include "imagefile_test_util.h"
#include "registry_fixture.h"

#include "basecraft/strutil.h"
#include "basecraft/userinfo.h"
#include "platform/oledatetime.h"
#include "platform/wintime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <sys/stat.h>

// Qt's font database keeps a fontconfig pattern for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

struct CWord {
    std::string text;
    double x0, y0, x1, y1; // points, from the top left of the paper
};

std::vector<CWord> Words(const std::string& pdf) {
    std::vector<CWord> words;
    const std::string html = NTest::Output("pdftotext -bbox '" + pdf + "' -");
    static const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[5];
        for (const auto& [entity, c] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
                text.replace(at, std::strlen(entity), c);
        words.push_back({text, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
    }
    return words;
}

const CWord* Find(const std::vector<CWord>& words, const std::string& text) {
    for (const CWord& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

// The first page as RGB pixels.
struct CRaster {
    int width = 0, height = 0;
    std::string rgb;
    bool IsColor(int x, int y, int r, int g, int b) const {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&rgb[static_cast<size_t>((y * width + x) * 3)]);
        return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
    }
};

CRaster Render(const std::string& pdf, int dpi, const std::string& dir) {
    NTest::Output("pdftoppm -r " + std::to_string(dpi) + " -singlefile '" + pdf + "' '" + dir + "/page'");
    const std::string ppm = NTest::ReadFile(dir + "/page.ppm");
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    CRaster r;
    in >> magic >> r.width >> r.height >> maxval;
    in.get();
    r.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(r.rgb.size(), static_cast<size_t>(r.width * r.height * 3));
    return r;
}

// A top-down 24-bit bitmap: the left half red, the right half blue.
struct CTestBitmap {
    CTestBitmap(int w, int h) : bits(static_cast<size_t>((w * 3 + 3) / 4 * 4 * h)) {
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        const int stride = (w * 3 + 3) / 4 * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                BYTE* p = &bits[static_cast<size_t>(y * stride + x * 3)];
                p[0] = x < w / 2 ? 0 : 255; // B, G, R
                p[1] = 0;
                p[2] = x < w / 2 ? 255 : 0;
            }
    }
    BITMAPINFO info{};
    std::vector<BYTE> bits;
};

// A number logged after "name" in the log line of the id.
double Logged(const NTest::CLogCapture& log, const std::string& id, const std::string& name) {
    const std::string text = log.Text();
    const std::size_t at = text.find(":" + id + "]");
    EXPECT_NE(at, std::string::npos) << id << "\n" << text;
    if (at == std::string::npos) return 0;
    const std::size_t pos = text.find(name, at);
    EXPECT_NE(pos, std::string::npos) << name;
    return pos == std::string::npos ? 0 : std::stod(text.substr(pos + name.size()));
}

class SheetPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt wants a private runtime folder; printing needs no display.
        ::setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::chmod(m_dir.Path().c_str(), 0700);
        m_pdf = m_dir / "sheet.pdf";
    }

    // Starts a job into the PDF file and works out how logical units map to
    // the points of the PDF page (the printable area is centred on the paper).
    void Start(CGDriveWP& wp) {
        m_printer = NPlat::CreatePrinterDC(CString(m_pdf));
        ASSERT_NE(m_printer, nullptr);
        ASSERT_TRUE(wp.InitJob(m_printer, L"Sheet", L""));
        NPlat::CPrinterDC dc;
        dc.Attach(m_printer);
        const double dpi = dc.GetDeviceCaps(LOGPIXELSX);
        m_points = dc.GetDeviceCaps(HORZRES) / dpi * 72.0 / 1000.0;
        m_left = (dc.GetDeviceCaps(PHYSICALWIDTH) - dc.GetDeviceCaps(HORZRES)) / 2.0 / dpi * 72.0;
        m_top = (dc.GetDeviceCaps(PHYSICALHEIGHT) - dc.GetDeviceCaps(VERTRES)) / 2.0 / dpi * 72.0;
        m_paperWidth = dc.GetDeviceCaps(PHYSICALWIDTH) / dpi * 72.0;
        EXPECT_EQ(wp.GetPageHeight(), dc.GetDeviceCaps(VERTRES) * 1000 / dc.GetDeviceCaps(HORZRES));
        dc.Detach();
    }
    void Finish(CGDriveWP& wp) {
        EXPECT_TRUE(wp.PrintSheet());
        EXPECT_TRUE(wp.EndJob());
        NPlat::DeleteDC(m_printer);
        m_printer = nullptr;
    }
    // Logical units from points on the page.
    double UnitsX(double pt) const { return (pt - m_left) / m_points; }
    double UnitsY(double pt) const { return (pt - m_top) / m_points; }

    NTest::CTempDir m_dir;
    NTest::CLogCapture m_log{m_dir / "log.txt"};
    std::string m_pdf;
    HDC m_printer = nullptr;
    double m_points = 0, m_left = 0, m_top = 0, m_paperWidth = 0;
};

// Header and report only: the report box lies one gap below the header box.
TEST_F(SheetPrintTest, HeaderAndReport) {
    CGDriveWP wp;
    Start(wp);
    wp.SetHeader(L"Name: Doe^John\r\nID: 12345\r\nBorn: 1970-01-01");
    wp.SetReport(L"Findings: none.\r\nImpression:\tnormal");
    Finish(wp);
    const double header = Logged(m_log, "10549", "htHeader = ");
    EXPECT_GT(header, 40);
    const auto words = Words(m_pdf);
    std::string all;
    for (const CWord& w : words) all += w.text + " ";
    EXPECT_EQ(
        all,
        "Patient Demographics Name: Doe^John ID: 12345 Born: 1970-01-01 Report Findings: none. Impression: normal ");
    // Both titles start at 15; the report's title line begins at header + gap.
    const CWord* title = Find(words, "Patient");
    const CWord* report = Find(words, "Report");
    ASSERT_TRUE(title && report);
    EXPECT_NEAR(UnitsX(title->x0), 15, 2);
    EXPECT_NEAR(UnitsX(report->x0), 15, 2);
    EXPECT_NEAR(UnitsY(report->y0) - UnitsY(title->y0), header + 5, 2);
    // The tab is expanded, the text indented by 5.
    EXPECT_NEAR(UnitsX(Find(words, "Findings:")->x0), 5, 2);
    EXPECT_GT(Find(words, "normal")->x0 - Find(words, "Impression:")->x1, 5);
}

// A tall image between header and footers is scaled by the height left to
// it, not by the page width, and centred.
TEST_F(SheetPrintTest, ImageScaledByHeightAndCentred) {
    CTestBitmap bitmap(500, 2000);
    CGDriveWP wp;
    Start(wp);
    wp.SetHeader(L"Name: Doe^John");
    wp.SetBitmap(bitmap.bits.data(), &bitmap.info, CRect());
    wp.SetFooter(L"left footer", L"right footer");
    wp.PreprocessFooter(L"user");
    const int remaining = wp.GetAvailableRect().Height();
    Finish(wp);
    const double scale = Logged(m_log, "10556", "scale=");
    EXPECT_NEAR(scale, remaining / 2000.0, 1e-4);
    EXPECT_LT(scale, 2.0);
    const double width = Logged(m_log, "10558", "XSize = ");
    const double height = Logged(m_log, "10558", "YSize  = ");
    EXPECT_EQ(width, std::floor(500 * scale + 0.5));
    EXPECT_EQ(height, std::floor(2000 * scale + 0.5));

    // On the page: red left half, blue right half, centred between the margins.
    const int dpi = 100;
    const CRaster page = Render(m_pdf, dpi, m_dir.Path());
    const double px = dpi / 72.0 * m_points; // pixels per logical unit
    const int midY =
        static_cast<int>((m_top / 72.0 * dpi) + (Logged(m_log, "10549", "htHeader = ") + 5 + height / 2) * px);
    int first = -1, last = -1, firstBlue = -1;
    for (int x = 0; x < page.width; ++x) {
        const bool red = page.IsColor(x, midY, 255, 0, 0), blue = page.IsColor(x, midY, 0, 0, 255);
        if ((red || blue) && first < 0) first = x;
        if (red || blue) last = x;
        if (blue && firstBlue < 0) firstBlue = x;
    }
    ASSERT_GE(first, 0);
    const double left = (first - m_left / 72.0 * dpi) / px, right = (last + 1 - m_left / 72.0 * dpi) / px;
    EXPECT_NEAR(right - left, width, 3);
    EXPECT_NEAR(left, (1000 - width) / 2, 3);
    EXPECT_NEAR((firstBlue - m_left / 72.0 * dpi) / px, 500, 3);
    // Footers sit on the bottom of the page, left and right.
    const auto words = Words(m_pdf);
    ASSERT_EQ(words.size(), 8u);
    EXPECT_EQ(words[4].text, "left");
    EXPECT_NEAR(UnitsX(words[4].x0), 0, 2);
    EXPECT_EQ(words[7].text, "footer");
    EXPECT_NEAR(UnitsX(words[7].x1), 1000, 3);
    for (int i = 4; i < 8; ++i)
        EXPECT_NEAR(UnitsY(words[static_cast<size_t>(i)].y1), wp.GetPageHeight(), 4)
            << words[static_cast<size_t>(i)].text;
}

// A report too long for the space below the image ends with the truncation
// mark at the bottom of its box; the footers print their macros filled in.
TEST_F(SheetPrintTest, LongReportIsTruncated) {
    // Tall enough to fill the page if it were not held to its reserved height.
    CTestBitmap bitmap(64, 320);
    CString report;
    for (int i = 1; i <= 200; ++i) report.AppendFormat(L"Line%03d of the report\r\n", i);
    CGDriveWP wp;
    Start(wp);
    wp.SetHeader(L"Name: Doe^John");
    wp.SetBitmap(bitmap.bits.data(), &bitmap.info, CRect(0, 0, 0, 500));
    wp.SetReport(report);
    wp.SetFooter(L"Printed %d at %t by %u", L"Page 1 of 1");
    SYSTEMTIME st;
    NPlat::GetLocalTime(&st);
    const std::string date = NGStrUtil::GetFormattedDate(COleDateTime(st), LOCALE_USER_DEFAULT, 0).ToUtf8();
    wp.PreprocessFooter(L"drsmith");
    const int pageHeight = wp.GetPageHeight();
    const double footer = Logged(m_log, "10555", "htFooter = ");
    Finish(wp);

    EXPECT_EQ(Logged(m_log, "10558", "YSize  = "), 500);
    const auto words = Words(m_pdf);
    const CWord* mark = Find(words, "<--Truncated-->");
    ASSERT_NE(mark, nullptr) << NTest::Output("pdftotext -layout '" + m_pdf + "' -");
    // The report box ends one gap above the footers; the mark ends 5 above that.
    EXPECT_NEAR(UnitsY(mark->y1), pageHeight - footer - 5 - 5, 3);
    EXPECT_NEAR(UnitsX(mark->x0), 5, 2);
    EXPECT_NE(Find(words, "Line001"), nullptr);
    EXPECT_EQ(Find(words, "Line200"), nullptr);
    // No report line runs into the mark.
    for (const CWord& w : words)
        if (w.text.rfind("Line", 0) == 0) {
            EXPECT_LE(w.y1, mark->y0 + 0.5) << w.text;
        }

    std::string footers;
    for (const CWord& w : words)
        if (UnitsY(w.y0) > pageHeight - footer - 1) footers += w.text + " ";
    EXPECT_EQ(footers.find("%"), std::string::npos) << footers;
    EXPECT_EQ(footers.rfind("Printed " + date + " at ", 0), 0u) << footers;
    EXPECT_NE(footers.find(" by drsmith Page 1 of 1 "), std::string::npos) << footers;
}

TEST_F(SheetPrintTest, FailuresAreLoggedAndReleaseTheJob) {
    // No job: aborting does nothing.
    CGDriveWP idle;
    EXPECT_TRUE(idle.AbortJob());
    EXPECT_EQ(idle.EndJob(), 0);

    // A print server that cannot be reached.
    ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    HDC printer = NPlat::CreatePrinterDC(L"office");
    ASSERT_NE(printer, nullptr);
    CGDriveWP wp;
    EXPECT_FALSE(wp.InitJob(printer, L"Sheet", L""));
    EXPECT_EQ(m_log.Count({"10551", "print: StartDoc() failed: Last Error = "}), 1) << m_log.Text();
    EXPECT_EQ(m_log.Count({"10552", "unable to connect to Network printer"}), 1);
    EXPECT_EQ(m_log.Count({"10553", "to resolve the issue, add the " + NGUserInfo::GetUserNameW().ToUtf8() +
                                        " user to the Printer Server's user database"}),
              1);
    wp.AbortJob();
    EXPECT_TRUE(wp.AbortJob()); // released: nothing left to abort

    // The same printer with an output file prints into the file.
    CGDriveWP toFile;
    const std::string out = m_dir / "out.pdf";
    ASSERT_TRUE(toFile.InitJob(printer, L"To file", CString(out)));
    toFile.SetHeader(L"into a file");
    EXPECT_TRUE(toFile.PrintSheet());
    EXPECT_TRUE(toFile.EndJob());
    EXPECT_NE(NTest::Output("pdftotext '" + out + "' -").find("into a file"), std::string::npos)
        << NTest::Output("pdftotext '" + out + "' -");
    NPlat::DeleteDC(printer);
    ::unsetenv("CUPS_SERVER");

    // A PDF file in a missing folder.
    printer = NPlat::CreatePrinterDC(CString(m_dir / "missing/sheet.pdf"));
    EXPECT_FALSE(wp.InitJob(printer, L"Sheet", L""));
    EXPECT_EQ(m_log.Count({"10551", "No such file or directory"}), 1) << m_log.Text();
    EXPECT_EQ(m_log.Count({"10552"}), 1);
    wp.AbortJob();
    NPlat::DeleteDC(printer);
    EXPECT_FALSE(NTest::Exists(m_dir / "missing"));
}

// An aborted job leaves no file, and an older file of the name as it was.
TEST_F(SheetPrintTest, AbortLeavesNoFile) {
    NTest::WriteFile(m_pdf, "old");
    CGDriveWP wp;
    Start(wp);
    wp.SetHeader(L"never printed");
    EXPECT_TRUE(wp.PrintSheet());
    EXPECT_TRUE(wp.AbortJob());
    NPlat::DeleteDC(m_printer);
    EXPECT_EQ(NTest::ReadFile(m_pdf), "old");
    std::vector<std::string> files = NTest::ListDir(m_dir.Path());
    EXPECT_EQ(files, (std::vector<std::string>{"log.txt", "sheet.pdf"}));
}

} // namespace
