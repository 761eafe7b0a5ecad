// The print module: printer devices over Qt print support. A device prints
// to a CUPS queue or into a PDF file; text is laid out here line by line so
// that measuring and drawing agree to the unit.
#include "platform/printing_device.h"

#include "platform/lasterror.h"
#include "platform/ospath.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Text is set in this size, whatever the mapping.
constexpr double kFontPoints = 10.0;
// The limit holds for one address of the server. A name with two silent addresses can wait twice
// this long, 10 seconds, because TryConnect tries them in turn.
constexpr int kCupsConnectTimeoutMs = 5000;

QString ToQ(const CString& s) { return QString::fromStdWString(s.Str()); }

// Qt needs a GUI application object for fonts and printers. A process that
// has none (a service, a test) gets one on the offscreen platform: printing
// needs no display, and a display that went away must not end the process.
void EnsureApplication() {
    // The flag makes the check and the creation one step: threads that ask for their first printer
    // at the same time wait here until the application object exists.
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        if (QCoreApplication::instance()) return;
        // This has to come before the QGuiApplication is built, which reads the variable as it
        // starts. A platform that the environment already names is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt keeps references to argc and argv for as long as the application object lives, so
        // these are static and not locals of the lambda.
        static int s_argc = 1;
        static char s_name[] = "lumivue";
        static char* s_argv[] = {s_name, nullptr};
        new QGuiApplication(s_argc, s_argv); // lives as long as the process
    });
}

// The length test comes first, so a shorter name never reaches Right. A name that is just ".pdf"
// counts as a file too.
bool EndsWithPdf(const CString& name) { return name.GetLength() >= 4 && name.Right(4).CompareNoCase(L".pdf") == 0; }

// Connects to host:port or a Unix socket within the time-out; 0 or an errno.
int TryConnect(const std::string& server) {
    int fd = -1;
    int err = 0;
    if (!server.empty() && server[0] == '/') {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path and its closing zero must both fit in sun_path, hence >= and the extra byte in
        // the copy below.
        if (server.size() >= sizeof addr.sun_path) return ENAMETOOLONG;
        std::memcpy(addr.sun_path, server.c_str(), server.size() + 1);
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return errno;
        err = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 ? 0 : errno;
        // A scheduler that is not running leaves no socket or a dead one.
        if (err == ENOENT) err = ECONNREFUSED;
        ::close(fd);
        return err;
    }
    // host, host:port, [v6 address] or [v6 address]:port.
    std::string host = server, port = "631";
    // Brackets keep the colons of a v6 address apart from the one before the port: "[::1]:8631"
    // has its "]" at 4, so the host is "::1" and the port starts at 6, "8631". Without a port, 631
    // stays.
    if (!server.empty() && server[0] == '[') {
        const std::size_t close = server.find(']');
        if (close == std::string::npos) return EHOSTUNREACH;
        host = server.substr(1, close - 1);
        if (close + 1 < server.size() && server[close + 1] == ':') port = server.substr(close + 2);
    } else if (const std::size_t colon = server.find(':');
               colon != std::string::npos && server.find(':', colon + 1) == std::string::npos) {
        // Reached only when there is exactly one colon, as in "host:8631". A bare v6 address such
        // as "::1" has more, and stays whole as the host.
        host = server.substr(0, colon);
        port = server.substr(colon + 1);
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // getaddrinfo returns codes of its own, which are not errno values, so a failed lookup is
    // reported as an unreachable host for callers that compare errno values.
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return EHOSTUNREACH;
    err = EHOSTUNREACH;
    for (addrinfo* a = list; a; a = a->ai_next) {
        // A non-blocking socket lets connect return at once with EINPROGRESS, so that poll can
        // bound the wait. A blocking connect would last as long as the system's own time-out.
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            err = 0;
        } else if (errno == EINPROGRESS) {
            // A socket becomes writable when the attempt is over, whether it worked or not.
            // SO_ERROR tells which: getsockopt writes 0 or the connect error straight into err.
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kCupsConnectTimeoutMs);
            socklen_t len = sizeof err;
            if (ready <= 0)
                err = ETIMEDOUT;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        } else {
            err = errno;
        }
        ::close(fd);
        // The first address that answers settles it. When none does, err still holds the error of
        // the last one tried, and that is what the caller sees.
        if (err == 0) break;
    }
    ::freeaddrinfo(list);
    return err;
}

// The CUPS scheduler that jobs go to: CUPS_SERVER when set (host[:port] or
// a socket path), else the local scheduler's socket, else localhost:631.
int CheckCupsServer() {
    const char* env = std::getenv("CUPS_SERVER");
    if (env && *env) return TryConnect(env);
    struct stat st;
    // Only the presence of the socket file is tested. If it is there but nobody listens, the
    // result is ECONNREFUSED, with no second try over localhost.
    if (::stat("/run/cups/cups.sock", &st) == 0) return TryConnect("/run/cups/cups.sock");
    return TryConnect("localhost:631");
}

// One printer handle and at most one open document. The painter is active from a successful
// StartDoc until EndDoc or AbortDoc, and the drawing calls work only in between. The mapping calls
// just store values, which Paint hands to the painter before each drawing, so they may come at any
// time. After a document ends, the same handle can start another.
class CQtPrinterDevice final : public NPlat::IPrinterDevice {
public:
    explicit CQtPrinterDevice(const CString& name) : m_name(name), m_toFile(EndsWithPdf(name)) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setCreator(QStringLiteral("Lumivue"));
        // Set here and not just in StartDoc, so that device facts asked for before the document
        // starts already describe PDF output.
        if (m_toFile) m_printer->setOutputFormat(QPrinter::PdfFormat);
    }

    ~CQtPrinterDevice() override {
        // Deleting a handle in the middle of a document drops the job, and its unfinished file
        // goes with it.
        if (m_inDoc) AbortDoc();
    }

    CString GetPrinterName() const override { return m_name; }

    int StartDoc(const CString& documentName, const CString& outputFile) override {
        if (m_inDoc) return Failure(EBUSY);
        // An explicit output file wins over a ".pdf" printer name, and either one makes this a
        // file job. Only when both are missing does the job go to a queue.
        const CString file = !outputFile.IsEmpty() ? outputFile : (m_toFile ? m_name : CString());
        if (file.IsEmpty()) {
            // The probe runs before Qt is asked for printers, and its errno becomes the last
            // error, so a caller can tell an unreachable server from a queue that does not exist
            // (ENODEV below).
            if (const int err = CheckCupsServer()) return Failure(err);
            const QPrinterInfo info =
                m_name.IsEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(ToQ(m_name));
            if (info.isNull()) return Failure(ENODEV);
            m_printer->setOutputFormat(QPrinter::NativeFormat);
            m_printer->setPrinterName(info.printerName());
            // An earlier job on this handle may have gone to a file. Its name must be cleared, or
            // QPrinter would print into that file again instead of to the queue.
            m_printer->setOutputFileName(QString());
        } else {
            // The file appears under its name only when the job ends well.
            static std::atomic<unsigned> s_serial{0};
            m_finalFile = NPlat::OsPath(file);
            // Process id and serial keep jobs for the same target apart: the third file job of
            // process 4711 for "out.pdf" writes "out.pdf.4711-3.part.pdf". The file lies in the
            // target's own directory, so EndDoc can rename it without crossing file systems.
            m_tempFile =
                m_finalFile + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_serial) + ".part.pdf";
            // Creating the file here brings out the real reason for a failure, such as a missing
            // directory or no write permission. QPainter::begin only reports false, which can
            // become no more than EIO.
            const int fd = ::open(m_tempFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) {
                const int err = errno;
                // No file was made, and m_tempFile is non-empty only while a temporary file
                // exists.
                m_tempFile.clear();
                return Failure(err);
            }
            ::close(fd);
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(QString::fromStdString(m_tempFile));
        }
        m_printer->setDocName(ToQ(documentName));
        if (!m_painter.begin(m_printer.get())) {
            RemoveTemp();
            return Failure(EIO);
        }
        m_inDoc = true;
        m_pagesStarted = 0;
        m_pageOpen = false;
        return 1;
    }

    int EndDoc() override {
        if (!m_inDoc) return Failure(EINVAL);
        // Cleared before anything can fail: the document is over whatever this call returns, so a
        // new StartDoc is possible and a following AbortDoc gets EINVAL.
        m_inDoc = false;
        // Ending the painter completes the output, so it must come before the rename. The other
        // way round, a partial file would show under the final name.
        const bool ended = m_painter.end();
        if (!ended) {
            RemoveTemp();
            return Failure(EIO);
        }
        if (!m_tempFile.empty()) {
            // The rename replaces an existing file of that name in one step, so a reader finds
            // either the old file or the complete new one.
            if (::rename(m_tempFile.c_str(), m_finalFile.c_str()) != 0) {
                // Saved first, because the unlink in RemoveTemp can overwrite errno.
                const int err = errno;
                RemoveTemp();
                return Failure(err);
            }
            m_tempFile.clear();
        }
        return 1;
    }

    int AbortDoc() override {
        if (!m_inDoc) return Failure(EINVAL);
        m_inDoc = false;
        m_printer->abort();
        if (m_painter.isActive()) m_painter.end();
        RemoveTemp();
        return 1;
    }

    // QPainter::begin has already opened page one, so newPage runs from the second call on: with
    // m_pagesStarted at 0 it is skipped, at 1 it is called. Calling it for the first page too
    // would put an empty sheet in front. A page still open is refused with EINVAL.
    int StartPage() override {
        if (!m_inDoc || m_pageOpen) return Failure(EINVAL);
        // The first page begins with the document.
        if (m_pagesStarted > 0 && !m_printer->newPage()) return Failure(EIO);
        ++m_pagesStarted;
        m_pageOpen = true;
        return 1;
    }

    int EndPage() override {
        if (!m_inDoc || !m_pageOpen) return Failure(EINVAL);
        // Only the flag changes. The sheet itself is finished by newPage in the next StartPage, or
        // by the end of the document.
        m_pageOpen = false;
        return 1;
    }

    int GetDeviceCaps(int index) override {
        switch (index) {
        case HORZSIZE: return m_printer->widthMM();
        case VERTSIZE: return m_printer->heightMM();
        case HORZRES: return m_printer->width();
        case VERTRES: return m_printer->height();
        case LOGPIXELSX: return m_printer->logicalDpiX();
        case LOGPIXELSY: return m_printer->logicalDpiY();
        case PHYSICALWIDTH: return static_cast<int>(m_printer->paperRect(QPrinter::DevicePixel).width());
        case PHYSICALHEIGHT: return static_cast<int>(m_printer->paperRect(QPrinter::DevicePixel).height());
        // Indexes not listed, BITSPIXEL and RASTERCAPS among them, give 0 and leave the last error
        // as it was.
        default: return 0;
        }
    }

    int SetMapMode(int mode) override {
        if (mode != MM_TEXT && mode != MM_ANISOTROPIC) {
            NPlat::SetLastError(EINVAL);
            return 0;
        }
        // Both accepted modes are non-zero (1 and 8), so a returned old mode cannot be mistaken
        // for the 0 of a failure.
        const int old = m_mapMode;
        m_mapMode = mode;
        return old;
    }

    void SetWindow(int x, int y, int cx, int cy) override { m_window = QRect(x, y, cx, cy); }
    void SetViewport(int x, int y, int cx, int cy) override { m_viewport = QRect(x, y, cx, cy); }
    void GetWindow(int* x, int* y, int* cx, int* cy) const override {
        *x = m_window.x(), *y = m_window.y(), *cx = m_window.width(), *cy = m_window.height();
    }
    void GetViewport(int* x, int* y, int* cx, int* cy) const override {
        *x = m_viewport.x(), *y = m_viewport.y(), *cx = m_viewport.width(), *cy = m_viewport.height();
    }

    // Measuring and drawing share the font, the line height and the line breaks, so a rectangle
    // measured with DT_CALCRECT suits the later drawing, provided the mapping and the width stay
    // the same. Measuring needs no open document; drawing does.
    int DrawText(const CString& text, RECT* rect, UINT format) override {
        const QFont font = Font();
        const QFontMetricsF metrics(font);
        // Rounded up to a whole unit, so that line tops fall on integers and the height is an
        // exact multiple: three lines of 17 units are 51.
        const int lineHeight = static_cast<int>(std::ceil(metrics.height()));
        // The width is taken from the rectangle when measuring too, so with DT_WORDBREAK the
        // caller must set left and right before asking for the height.
        const std::vector<QString> lines = Lines(ToQ(text), format, rect->right - rect->left, metrics);
        double widest = 0;
        for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
        const int height = lineHeight * static_cast<int>(lines.size());
        if (format & DT_CALCRECT) {
            const int width = static_cast<int>(std::ceil(widest));
            // Right-aligned text keeps its right edge and moves the left one: with edges 0 and 500
            // and a text 120 wide, left becomes 380.
            if (format & DT_RIGHT)
                rect->left = rect->right - width;
            else
                rect->right = rect->left + width;
            rect->bottom = rect->top + height;
            return height;
        }
        if (!Paint()) return 0;
        m_painter.setFont(font);
        m_painter.setPen(Qt::black);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int top = rect->top + lineHeight * static_cast<int>(i);
            // As in an edit control, a line that does not fit wholly is left out.
            if ((format & DT_EDITCONTROL) && !(format & DT_SINGLELINE) && top + lineHeight > rect->bottom) break;
            const double x = (format & DT_RIGHT) ? rect->right - metrics.horizontalAdvance(lines[i]) : rect->left;
            // QPainter places text by its baseline, so the ascent is added to the top of the line.
            m_painter.drawText(QPointF(x, top + metrics.ascent()), lines[i]);
        }
        // The height of the whole text, including lines that the edit-control rule left out.
        return height;
    }

    bool Line(int x0, int y0, int x1, int y1) override {
        if (!Paint()) return false;
        QPen pen(Qt::black);
        // The width is in logical units, so the line grows and shrinks with the mapping like
        // everything else drawn.
        pen.setWidthF(1.0);
        m_painter.setPen(pen);
        m_painter.drawLine(QLineF(x0, y0, x1, y1));
        return true;
    }

    int StretchDIBits(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                      const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) override {
        if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return GdiFailure(EINVAL);
        QImage image = FromDib(bits, *info);
        if (image.isNull()) return GdiFailure(EINVAL);
        if (!Paint()) return GDI_ERROR;
        m_painter.drawImage(QRectF(x, y, width, height), image, QRectF(srcX, srcY, srcWidth, srcHeight));
        return srcHeight;
    }

private:
    static int Failure(int err) {
        NPlat::SetLastError(static_cast<DWORD>(err));
        return 0;
    }
    static int GdiFailure(int err) {
        NPlat::SetLastError(static_cast<DWORD>(err));
        return GDI_ERROR;
    }

    // Does nothing for a queue job, whose m_tempFile is empty. Clearing the name keeps a later
    // call from touching a file that is no longer this job's.
    void RemoveTemp() {
        if (!m_tempFile.empty()) ::unlink(m_tempFile.c_str());
        m_tempFile.clear();
    }

    // The painter with the current mapping; false outside a document.
    bool Paint() {
        if (!m_inDoc || !m_painter.isActive()) {
            NPlat::SetLastError(EINVAL);
            return false;
        }
        // Zero extents give no usable scale, so they fall back to device pixels as in MM_TEXT.
        // Otherwise a window of 1000 by 1000 on a viewport of 5000 by 5000 puts logical x 200 at
        // device x 1000.
        if (m_mapMode == MM_ANISOTROPIC && m_window.width() && m_window.height() && m_viewport.width() &&
            m_viewport.height()) {
            m_painter.setWindow(m_window);
            m_painter.setViewport(m_viewport);
        } else {
            // Equal window and viewport map one to one. They are set explicitly because the
            // painter would otherwise keep the mapping of an earlier drawing.
            const QRect device(0, 0, m_printer->width(), m_printer->height());
            m_painter.setWindow(device);
            m_painter.setViewport(device);
        }
        return true;
    }

    // The text font, sized in logical units so that it prints at kFontPoints.
    QFont Font() const {
        // At 1200 dots per inch, 10 points are 10 / 72 * 1200 = 166.7 device pixels. With a window
        // height of 1000 on a viewport height of 5000 this becomes 33.3 logical units, set as 33,
        // which the mapping enlarges again. The absolute values allow for extents that flip an
        // axis.
        double pixels = kFontPoints / 72.0 * m_printer->logicalDpiY();
        if (m_mapMode == MM_ANISOTROPIC && m_viewport.height())
            pixels = pixels * std::abs(m_window.height()) / std::abs(m_viewport.height());
        QFont font(QStringLiteral("Sans Serif"));
        font.setStyleHint(QFont::SansSerif);
        font.setHintingPreference(QFont::PreferNoHinting);
        // No ligatures: text taken from the printed file reads as written.
        font.setStyleStrategy(QFont::PreferNoShaping);
        // Qt takes only pixel sizes above zero, so a very coarse mapping still gets 1.
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
        return font;
    }

    // The lines of a text: paragraphs at line ends, tabs expanded, and with
    // word breaking, words wrapped at the width (overlong words broken).
    static std::vector<QString> Lines(QString text, UINT format, int width, const QFontMetricsF& metrics) {
        std::vector<QString> lines;
        // Each line end becomes one space. The pair of carriage return and line feed is replaced
        // first, since on its own each of the two would leave a space.
        if (format & DT_SINGLELINE) {
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                .replace(QChar('\n'), QChar(' '))
                .replace(QChar('\r'), QChar(' '));
            lines.push_back(ExpandTabs(text, format));
            return lines;
        }
        // The pair goes first here too, or it would count as two line ends and add an empty line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QChar('\r'), QChar('\n'));
        // split keeps empty parts, so blank lines take up height, and an empty text still yields
        // one line.
        for (const QString& paragraph : text.split(QChar('\n'))) {
            const QString expanded = ExpandTabs(paragraph, format);
            if (!(format & DT_WORDBREAK)) {
                lines.push_back(expanded);
                continue;
            }
            Wrap(expanded, width, metrics, &lines);
        }
        return lines;
    }

    // Tab stops are every 8 characters, counted from the start of the paragraph and not by drawn
    // width: "ab", a tab and "c" give six spaces, putting "c" at position 8. A tab that already
    // stands on a stop moves on by a full 8.
    static QString ExpandTabs(const QString& text, UINT format) {
        if (!(format & DT_EXPANDTABS) || !text.contains(QChar('\t'))) return text;
        QString out;
        for (QChar c : text) {
            if (c == QChar('\t')) {
                do out += QChar(' ');
                while (out.size() % 8 != 0);
            } else {
                out += c;
            }
        }
        return out;
    }

    // Greedy filling: pieces are added while the line still fits. If each character is 10 units
    // and the width is 90, "red green blue" fills 90 with "red green"; adding " blue" would make
    // 140, so the line is stored and "blue" starts the next one without its space.
    static void Wrap(const QString& paragraph, int width, const QFontMetricsF& metrics, std::vector<QString>* lines) {
        QString line;
        int i = 0;
        const int n = static_cast<int>(paragraph.size());
        // The loop below would add nothing for an empty paragraph, and the blank line would be
        // lost.
        if (n == 0) {
            lines->push_back(QString());
            return;
        }
        while (i < n) {
            // The next word with the spaces before it.
            int j = i;
            while (j < n && paragraph[j] == QChar(' ')) ++j;
            while (j < n && paragraph[j] != QChar(' ')) ++j;
            const QString piece = paragraph.mid(i, j - i);
            if (metrics.horizontalAdvance(line + piece) <= width) {
                line += piece;
                i = j;
                continue;
            }
            // The piece is not used up here. The next round tries it again on an empty line, and
            // only there can it prove too wide for any line.
            if (!line.isEmpty()) {
                lines->push_back(line);
                line.clear();
                // Spaces at a break go with it.
                while (i < n && paragraph[i] == QChar(' ')) ++i;
                continue;
            }
            // A word wider than the line: as many characters as fit, at least one.
            QString word = piece.trimmed();
            // Starting at 1 guarantees progress even where the width is less than one character.
            int k = 1;
            while (k < word.size() && metrics.horizontalAdvance(word.left(k + 1)) <= width) ++k;
            lines->push_back(word.left(k));
            // Counts back from the end of the piece, which skips its leading spaces: for "
            // abcdef" from 0 with j = 8 and k = 4, i becomes 8 - 6 + 4 = 6, the "e". The rest goes
            // round again as a piece of its own.
            i = j - static_cast<int>(word.size()) + k;
        }
        if (!line.isEmpty()) lines->push_back(line);
    }

    // A device-independent bitmap as an image: 8 bits through its colour
    // table, 24 or 32 bits as B, G, R; bottom-up unless the height is negative.
    static QImage FromDib(const void* bits, const BITMAPINFO& info) {
        const BITMAPINFOHEADER& h = info.bmiHeader;
        const int bpp = h.biBitCount;
        // INT32_MIN is refused because its absolute value does not fit in 32 bits, and the limits
        // on both sides bound the image's size. A null image makes StretchDIBits fail with EINVAL.
        if (h.biCompression != BI_RGB || (bpp != 8 && bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biHeight == 0 ||
            h.biHeight == INT32_MIN || h.biWidth > 65535 || std::abs(h.biHeight) > 65535)
            return QImage();
        const int width = h.biWidth;
        const int height = std::abs(h.biHeight);
        const bool topDown = h.biHeight < 0;
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
        // so 16 bytes for 15 used. The caller's buffer must hold this many bytes for each row, as
        // no size is passed in to check against.
        const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
        // A count of 0 means a full table of 256, and a larger count is treated the same way. The
        // caller must supply that many entries after the header.
        const int colors = bpp == 8 ? (h.biClrUsed && h.biClrUsed <= 256 ? static_cast<int>(h.biClrUsed) : 256) : 0;
        // The table runs past the declared one entry, as far as the header says.
        const RGBQUAD* table = info.bmiColors;
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            // Output rows run from the top, so for a bottom-up bitmap of 4 rows, y = 0 reads
            // stored row 3.
            const BYTE* row =
                static_cast<const BYTE*>(bits) + stride * static_cast<std::size_t>(topDown ? y : height - 1 - y);
            QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (bpp == 8) {
                    const int index = row[x];
                    // A pixel may point past a short table: with 16 colours, index 20 gives black
                    // instead of a read beyond the entries.
                    const RGBQUAD c = index < colors ? table[index] : RGBQUAD{0, 0, 0, 0};
                    out[x] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
                } else {
                    // Steps of 3 or 4 bytes; the fourth byte of a 32-bit pixel is ignored.
                    const BYTE* p = row + static_cast<std::size_t>(x) * (bpp / 8);
                    out[x] = qRgb(p[2], p[1], p[0]);
                }
            }
        }
        return image;
    }

    CString m_name;
    bool m_toFile;
    std::unique_ptr<QPrinter> m_printer;
    // Declared after m_printer, so it is destroyed first: a painter must not outlive the device it
    // paints on.
    QPainter m_painter;
    bool m_inDoc = false;
    bool m_pageOpen = false;
    int m_pagesStarted = 0;
    // m_tempFile is non-empty only during a file job. EndDoc relies on this to tell whether there
    // is anything to rename.
    std::string m_tempFile, m_finalFile;
    int m_mapMode = MM_TEXT;
    // With equal 1 by 1 rectangles, MM_ANISOTROPIC maps one to one until the caller sets extents.
    QRect m_window{0, 0, 1, 1};
    QRect m_viewport{0, 0, 1, 1};
};

} // namespace

extern "C" __attribute__((visibility("default"))) NPlat::IPrinterDevice*
LvCreatePrinterDevice(const CString& printerName) {
    // Must come before the device is built, since its constructor already creates a QPrinter.
    EnsureApplication();
    return new CQtPrinterDevice(printerName);
}

extern "C" __attribute__((visibility("default"))) void LvListPrinters(std::vector<CString>* names,
                                                                      CString* defaultName) {
    // Both results are emptied first, so a server that cannot be reached leaves an empty list and
    // no default, not the caller's old values.
    names->clear();
    *defaultName = CString();
    // Without a scheduler to ask, Qt's CUPS plugin would wait on it.
    if (CheckCupsServer() != 0) return;
    EnsureApplication();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names->push_back(CString(name.toStdWString()));
    *defaultName = CString(QPrinterInfo::defaultPrinterName().toStdWString());
}
