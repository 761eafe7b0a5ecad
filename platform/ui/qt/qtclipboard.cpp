// The desktop's clipboard and the print-setup dialog over Qt.
#include "platform/ui/clipformats.h"
#include "platform/ui/packeddib.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/wnd.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>

namespace NUi {

// Puts one piece of data on the Qt clipboard, and asks for a printer in a modal dialog. The
// clipboard function turns the caller's bytes into a QImage or a QString according to the format,
// and returns false with the clipboard unchanged when it cannot convert them. The dialog takes its
// starting choice through the index and writes the new one back there only after the user accepts.
// The two functions share no state.
bool QtSetClipboardData(UINT format, const void* data, std::size_t size) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !data) return false;
    if (format == CF_DIB) {
        CPixels pixels;
        if (!ReadPackedDib(data, size, &pixels) || pixels.bitsPerPixel != 32) return false;
        QImage image(pixels.width, pixels.height, QImage::Format_RGB32);
        for (int y = 0; y < pixels.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            // The top byte is forced to FF, as Format_RGB32 expects: 0x00123456 is stored as
            // 0xFF123456.
            for (int x = 0; x < pixels.width; ++x) row[x] = 0xFF000000u | (pixels.GetRgb(x, y) & 0xFFFFFFu);
        }
        clipboard->setImage(image);
        return true;
    }
    if (format == CF_UNICODETEXT || format == CF_TEXT) {
        // Up to the first terminating zero, of the size given.
        const std::size_t unit = format == CF_TEXT ? 1 : 2;
        // The size is in bytes and the scan in characters: 7 bytes of CF_UNICODETEXT give 3 units,
        // and the odd byte is ignored. The count also ends the scan when the data holds no zero.
        const std::size_t count = size / unit;
        QString text;
        if (format == CF_TEXT) {
            const char* s = static_cast<const char*>(data);
            std::size_t n = 0;
            while (n < count && s[n]) ++n;
            text = QString::fromLocal8Bit(s, static_cast<qsizetype>(n));
        } else {
            const char16_t* s = static_cast<const char16_t*>(data);
            std::size_t n = 0;
            while (n < count && s[n]) ++n;
            text = QString::fromUtf16(s, static_cast<qsizetype>(n));
        }
        clipboard->setText(text);
        return true;
    }
    return false;
}

bool QtChoosePrinter(const std::vector<CString>& names, int* index, QWidget* owner) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("LumivuePrintSetup"));
    dialog.setWindowTitle(QStringLiteral("Print Setup"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* printers = new QComboBox(&dialog);
    printers->setObjectName(QStringLiteral("printers"));
    for (const CString& name : names) printers->addItem(ToQ(name));
    // An index outside the list is not an error; the combo box then keeps its own default choice.
    if (*index >= 0 && *index < printers->count()) printers->setCurrentIndex(*index);
    form->addRow(QStringLiteral("&Printer:"), printers);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(320);
    // With no printers currentIndex() is -1, so even OK counts as nothing chosen.
    const bool chosen = dialog.exec() == QDialog::Accepted && printers->currentIndex() >= 0;
    // This runs once the dialog's event loop has ended and before *index is written, so an
    // exception leaving here does not change the caller's index.
    RethrowPending();
    if (!chosen) return false;
    *index = printers->currentIndex();
    return true;
}

} // namespace NUi
