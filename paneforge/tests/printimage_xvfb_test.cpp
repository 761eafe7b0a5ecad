// The print image dialog on a real X display (Xvfb), driven by xdotool: the
// default printer is asked for once, the print-setup dialog offers "FILE:"
// and a cancelled setup keeps the printer; a sheet printed through the
// chosen printer is one PDF page (pdfinfo, pdftotext, pdftoppm).
#include "paneforge/viewing/printimage.h"

#include "basecraft/sheetprint.h"
#include "modal_xvfb_fixture.h"
#include "testsupport/tempdir.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Finds the shown dialogs, clicks them with real pointer input and runs a modal dialog through a
// list of steps, each a condition to wait for and an action that brings about the next condition.
// The two window lookups give null while nothing visible matches, which the steps read as "not
// yet" or "closed". The printer comes from environment variables, so a test sets them before a new
// dialog first asks. PrintSheet then sends one sheet through that printer, and command line tools
// read the PDF that results.
CWnd* ShownTemplate(UINT templateId) {
    for (CWnd* w : NUi::GetTopLevelWindows()) {
        void* id = w->GetProp(L"ID");
        if (id && w->IsWindowVisible() && reinterpret_cast<std::uintptr_t>(id) == templateId) return w;
    }
    return nullptr;
}

// Reads the live button, so it may be called only while the dialog is up.
int HeaderCheck(CWnd* dialog) { return static_cast<CButton*>(dialog->GetDlgItem(CPrintImage::IDC_HEADER))->GetCheck(); }

// A dialog that is hidden but not yet deleted counts as closed, because visibility is checked
// along with the object name.
QWidget* PrintSetup() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("LumivuePrintSetup") && w->isVisible()) return w;
    return nullptr;
}

// Error output is folded into the text so that a failed command shows its reason; the test is
// marked failed but goes on.
void Xdotool(const std::string& args) {
    std::string out;
    EXPECT_EQ(NTest::Run("xdotool " + args + " 2>&1", &out), 0) << out;
}

void ClickAt(int x, int y) { Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1"); }

// Window rectangles are in screen coordinates, as the pointer needs them. A control from (10,20)
// to (50,40) is clicked at (30,30).
void ClickControl(CWnd* dialog, int id) {
    CRect r;
    dialog->GetDlgItem(id)->GetWindowRect(&r);
    ClickAt(r.CenterPoint().x, r.CenterPoint().y);
}

// Qt gives the centre in the widget's own coordinates, so it is mapped to the screen first.
void ClickWidget(QWidget* w) {
    const QPoint c = w->mapToGlobal(w->rect().center());
    ClickAt(c.x(), c.y());
}

// Needs the setup dialog open. The button is found by its standard role, so its label and place do
// not matter.
void ClickSetupButton(QDialogButtonBox::StandardButton which) {
    ClickWidget(PrintSetup()->findChild<QDialogButtonBox*>()->button(which));
}

class PrintImageOnX : public NTest::CModalOnX {
protected:
    void SetUp() override {
        NTest::CModalOnX::SetUp();
        ::unsetenv("LPDEST");
        // The default printer is a PDF file in the test's own folder; this path is also the
        // printer name the tests expect.
        m_pdf = m_dir / "default.pdf";
        ::setenv("PRINTER", m_pdf.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("PRINTER");
        ::unsetenv("CUPS_SERVER");
        NTest::CModalOnX::TearDown();
    }
    INT_PTR Run(CPrintImage& dialog, std::vector<SModalStep> steps) {
        // The last function is the way out for steps that get stuck: it closes the setup dialog
        // first, as that lies over the print dialog, and then posts a cancel so that DoModal can
        // return.
        return RunModalSteps([&] { return dialog.DoModal(); }, std::move(steps), [] {
            if (QWidget* setup = PrintSetup()) setup->close();
            if (CWnd* d = ShownTemplate(CPrintImage::IDD)) d->PostMessage(WM_COMMAND, IDCANCEL);
        });
    }

    std::string m_pdf;
};

TEST_F(PrintImageOnX, TheDefaultPrinterIsAskedForOnceAndWithoutOneThereIsNone) {
    CPrintImage dialog(nullptr);
    HDC printer = dialog.GetDefaultPrinter();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(dialog.GetPrinterName().ToUtf8(), m_pdf);
    EXPECT_FALSE(dialog.m_bPrintToFile);
    ::setenv("PRINTER", (m_dir / "other.pdf").c_str(), 1);
    // PRINTER names another file by now, yet the handle and the name stay: the dialog keeps its
    // first answer.
    EXPECT_EQ(dialog.GetDefaultPrinter(), printer);
    EXPECT_EQ(dialog.GetPrinterName().ToUtf8(), m_pdf);

    // The lp convention: LPDEST before PRINTER; "FILE:" prints into a file.
    ::setenv("LPDEST", "FILE:", 1);
    // A new dialog is needed because the first one no longer looks. PRINTER is still set, so
    // getting "FILE:" shows that LPDEST wins.
    CPrintImage toFile(nullptr);
    EXPECT_NE(toFile.GetDefaultPrinter(), nullptr);
    EXPECT_TRUE(toFile.m_bPrintToFile);
    ::unsetenv("LPDEST");

    // No destination named and no print server to ask.
    ::unsetenv("PRINTER");
    ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
    CPrintImage none(nullptr);
    EXPECT_EQ(none.GetDefaultPrinter(), nullptr);
    EXPECT_FALSE(none.m_bPrintToFile);
}

TEST_F(PrintImageOnX, SetupOffersFileAndTheHeaderCanBeLeftOut) {
    CPrintImage dialog(nullptr);
    // Asked for before the dialog runs, so that setup has a held printer to preset.
    ASSERT_NE(dialog.GetDefaultPrinter(), nullptr);
    // Both are filled in by early steps and used by later ones through references, so they must
    // outlive Run.
    QComboBox* printers = nullptr;
    CWnd* d = nullptr;
    const INT_PTR result = Run(dialog, {
        {[&] { return (d = ShownTemplate(CPrintImage::IDD)) != nullptr; },
         [&] {
             EXPECT_EQ(HeaderCheck(d), BST_CHECKED);
             ClickControl(d, CPrintImage::IDC_PRINTER_SETUP);
         }},
        {[] { return PrintSetup() != nullptr; },
         [&] {
             printers = PrintSetup()->findChild<QComboBox*>(QStringLiteral("printers"));
             ASSERT_NE(printers, nullptr);
             std::vector<std::string> names;
             for (int i = 0; i < printers->count(); ++i) names.push_back(printers->itemText(i).toStdString());
             // "FILE:" has to be the last entry, because a later step reaches it with the End key.
             EXPECT_EQ(names.back(), "FILE:");
             EXPECT_EQ(printers->currentText().toStdString(), m_pdf) << "the printer held is preset";
             // Opens the list; the next step waits for its view before it sends keys, which would
             // otherwise go elsewhere.
             ClickWidget(printers);
         }},
        {[&] { return printers->view()->isVisible(); }, [&] { Xdotool("key End Return"); }},
        {[&] { return !printers->view()->isVisible() && printers->currentText() == QLatin1String("FILE:"); },
         [&] { ClickSetupButton(QDialogButtonBox::Ok); }},
        {[&] { return PrintSetup() == nullptr; }, [&] { ClickControl(d, CPrintImage::IDC_HEADER); }},
        {[&] { return HeaderCheck(d) == BST_UNCHECKED; },
         [&] { ClickControl(d, IDOK); }},
    });
    EXPECT_EQ(result, IDOK);
    // The cleared check box and the chosen printer have reached the dialog's members after OK.
    EXPECT_FALSE(dialog.m_bHeader);
    EXPECT_TRUE(dialog.m_bPrintToFile);
    EXPECT_EQ(dialog.GetPrinterName().ToUtf8(), "FILE:");
    // "FILE:" still yields a device to print with.
    EXPECT_NE(dialog.GetDefaultPrinter(), nullptr);
}

TEST_F(PrintImageOnX, ACancelledSetupKeepsThePrinter) {
    CPrintImage dialog(nullptr);
    HDC printer = dialog.GetDefaultPrinter();
    ASSERT_NE(printer, nullptr);
    CWnd* d = nullptr;
    const INT_PTR result = Run(dialog, {
        {[&] { return (d = ShownTemplate(CPrintImage::IDD)) != nullptr; },
         [&] { ClickControl(d, CPrintImage::IDC_PRINTER_SETUP); }},
        {[] { return PrintSetup() != nullptr; },
         [&] {
             // The choice is really changed before the cancel, so the checks below prove that it
             // was dropped and not merely never made.
             PrintSetup()->findChild<QComboBox*>(QStringLiteral("printers"))->setCurrentText(QStringLiteral("FILE:"));
             ClickSetupButton(QDialogButtonBox::Cancel);
         }},
        {[&] { return PrintSetup() == nullptr; }, [&] { ClickControl(d, IDCANCEL); }},
    });
    EXPECT_EQ(result, IDCANCEL);
    // The same handle, not just the same name: the held printer was not replaced.
    EXPECT_EQ(dialog.GetDefaultPrinter(), printer);
    EXPECT_EQ(dialog.GetPrinterName().ToUtf8(), m_pdf);
    EXPECT_FALSE(dialog.m_bPrintToFile);
    EXPECT_TRUE(dialog.m_bHeader);
}

// A 64 x 48 grey ramp, 8 bits with its grey colour table, top row first.
struct SRamp {
    // A 40 byte header and 256 colours of 4 bytes make 1064 bytes.
    std::vector<unsigned char> info = std::vector<unsigned char>(40 + 1024, 0);
    // One byte per pixel; a row of 64 is already a multiple of 4 and needs no padding.
    std::vector<unsigned char> bits = std::vector<unsigned char>(64 * 48, 0);
    SRamp() {
        auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        // The negative height marks the rows as running from top to bottom.
        h->biSize = 40, h->biWidth = 64, h->biHeight = -48, h->biPlanes = 1, h->biBitCount = 8;
        h->biClrUsed = 256;
        // Sets the three colour bytes of entry i to i and leaves the fourth zero: entry 10 fills
        // bytes 80 to 82 with 10.
        for (int i = 0; i < 256; ++i) std::fill_n(&info[40 + 4 * static_cast<std::size_t>(i)], 3, i);
        // The column alone decides the grey: 0 at the left, 252 in column 63, the same in each
        // row.
        for (std::size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<unsigned char>((i % 64) * 4);
    }
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The sheet of the print command on the printer the dialog holds, into file
// when not empty: header lines, the image and the right footer.
void PrintSheet(CPrintImage& dialog, const std::string& file, const CString& header) {
    // Lives until the job has ended, so the pointers handed to the job stay valid throughout.
    SRamp ramp;
    CGDriveWP wp;
    // The job must be open before anything is set on it. A failed assertion leaves only this
    // helper, not the test that called it.
    ASSERT_TRUE(wp.InitJob(dialog.GetDefaultPrinter(), L"Ostrel Print", CString::FromUtf8(file)));
    if (!header.IsEmpty()) wp.SetHeader(header);
    wp.SetBitmap(ramp.bits.data(), ramp.Info(), CRect());
    wp.SetFooter(L"", L"Printed by %u on %d, %t");
    // Comes after SetFooter because it works on that text: "Printed by %u" becomes "Printed by
    // \\host\reader", which the test looks for.
    wp.PreprocessFooter(L"\\\\host\\reader");
    ASSERT_TRUE(wp.PrintSheet());
    ASSERT_TRUE(wp.EndJob());
}

// Returns the output even when the command failed, so the caller can show it.
std::string Tool(const std::string& command) {
    std::string out;
    EXPECT_EQ(NTest::Run(command + " 2>&1", &out), 0) << command << "\n" << out;
    return out;
}

TEST_F(PrintImageOnX, APrintThroughTheChosenPrinterIsOnePage) {
    // Checked first, so that a missing tool gives one plain message and not a row of failed
    // searches.
    ASSERT_EQ(NTest::Run("command -v pdfinfo >/dev/null && command -v pdftotext >/dev/null"), 0)
        << "poppler-utils is needed: scripts/deps.sh installs it";
    const CString header = L"Patient Name:      Doe^Jane  (ID 4711)  Sex:          F\n"
                           L"Study Description: CT small  (ID 1)";
    {
        // The default printer, a PDF file.
        CPrintImage dialog(nullptr);
        // With no file name the sheet goes to the printer's own destination, the file in m_pdf.
        PrintSheet(dialog, "", header);
        // The line break after the 1 keeps counts such as 10 from matching.
        EXPECT_NE(Tool("pdfinfo '" + m_pdf + "'").find("Pages:           1\n"), std::string::npos);
        const std::string text = Tool("pdftotext -layout '" + m_pdf + "' -");
        EXPECT_NE(text.find("Doe^Jane"), std::string::npos) << text;
        EXPECT_NE(text.find("Printed by \\\\host\\reader"), std::string::npos) << text;
    }
    {
        // "FILE:" into the file the command asked for, here without the header.
        ::setenv("PRINTER", "FILE:", 1);
        CPrintImage dialog(nullptr);
        ASSERT_TRUE(dialog.GetDefaultPrinter());
        ASSERT_TRUE(dialog.m_bPrintToFile);
        const std::string prn = m_dir / "sheet.prn";
        PrintSheet(dialog, prn, CString());
        EXPECT_NE(Tool("pdfinfo '" + prn + "'").find("Pages:           1\n"), std::string::npos);
        const std::string text = Tool("pdftotext -layout '" + prn + "' -");
        EXPECT_EQ(text.find("Patient Name"), std::string::npos) << text;
        // The ramp is on the page: pdftoppm's grey picture holds dark and light pixels.
        const std::string pgm = m_dir / "page";
        // With -singlefile the tool adds ".pgm" but no page number, which gives the name read by
        // the next command.
        Tool("pdftoppm -gray -r 20 -singlefile '" + prn + "' '" + pgm + "'");
        const std::string stats = Tool("convert '" + pgm + ".pgm' -format '%[fx:minima] %[fx:maxima]' info:");
        // Both start values would fail the bounds below, so neither can pass unless it was read.
        double darkest = 1, lightest = 0;
        ASSERT_EQ(std::sscanf(stats.c_str(), "%lf %lf", &darkest, &lightest), 2) << stats;
        // On the 0 to 1 scale the ramp runs from 0 to 252/255, about 0.99; the bounds leave room
        // for smoothing at this low resolution.
        EXPECT_LT(darkest, 0.15) << stats;
        EXPECT_GT(lightest, 0.95) << stats;
    }
}

} // namespace
