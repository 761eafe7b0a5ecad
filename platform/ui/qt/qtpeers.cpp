// The widgets that show the layer's windows, and the input they report.
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/ctlcolor.h"
#include "platform/ui/dc.h"
#include "platform/ui/dockframe.h"
#include "platform/ui/menu.h"
#include "platform/ui/miniframe.h"
#include "platform/ui/qt/qtinternal.h"
#include "platform/ui/textlog.h"
#include "platform/ui/webbrowser.h"
#include "platform/ui/winapp.h"
#include "platform/ui/wndstate.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace NUi {

void SendGuarded(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (HasPending() || !IsWindow(hwnd)) return;
    Guarded([&] { CWnd::FromHandle(hwnd)->SendMessage(message, wParam, lParam); });
}

namespace {

// The menu handle a popup of a menu bar was made from (a property of the QMenu).
constexpr const char* kPopupHandle = "lvPopupHandle";
// Set on a menu bar's popup whose items are made when it first opens.
constexpr const char* kPopupUnfilled = "lvPopupUnfilled";

CWnd* WndOf(HWND hwnd) { return CWnd::FromHandle(hwnd); }

// The parent's command for a control's notification.
void NotifyParent(HWND control, int code) {
    if (HasPending() || !IsWindow(control)) return;
    Guarded([&] {
        CWnd* wnd = WndOf(control);
        if (CWnd* parent = wnd->GetParent())
            parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(wnd->GetDlgCtrlID()), static_cast<WORD>(code)),
                                reinterpret_cast<LPARAM>(control));
    });
}

// Pixels to paint a window on that keeps none of its own: one set for each
// depth of paints inside paints, reused by every such window.
CPixels& PaintScratch(int depth) {
    static std::vector<std::unique_ptr<CPixels>> scratch;
    while (static_cast<int>(scratch.size()) <= depth) scratch.push_back(std::make_unique<CPixels>());
    return *scratch[static_cast<std::size_t>(depth)];
}
int g_paintDepth = 0;

// The client area of a layer window. A window that is only ever drawn on
// while it paints keeps no pixels of its own: it paints on scratch pixels,
// and Qt's backing store keeps the picture. Once a context is made on it
// outside a paint, it keeps its own pixels from then on, starting from
// the picture the backing store holds: a paint then asks the window to
// draw only the area Qt repaints, a presentation shows the kept pixels.
class CClientWidget : public QWidget {
public:
    // A frame widget shows a window's non-client area around the client
    // widget, its child: it paints with WM_NCPAINT and takes no input.
    CClientWidget(HWND hwnd, QWidget* parent, bool frame = false) : QWidget(parent), m_frame(frame), m_hwnd(hwnd) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(!frame);
        setFocusPolicy(frame ? Qt::NoFocus : Qt::StrongFocus);
    }
    const bool m_frame;
    QRect m_clientArea; // a frame's: where its client widget lies
    CPixels m_store; // the pixels it keeps (m_keeps)
    bool m_keeps = false;
    CPixels* m_paintPixels = nullptr; // what the WM_PAINT under way draws on
    QSize m_paintedSize; // the size at its last paint; empty when it has not painted at this size
    COLORREF m_background = RGB(255, 255, 255);
    QRegion m_invalid; // invalidated by the window and not yet painted
    QRegion m_painting; // the area of the WM_PAINT under way
    bool m_presenting = false; // the repaint only shows the store
    bool m_drawnOn = false; // a context took the pixels of the WM_PAINT under way
    bool m_blank = false; // the store is new, all m_blankColour, and nothing has drawn on it yet
    COLORREF m_blankColour = 0;

    // The kept pixels at the widget's size; new ones are all invalid.
    CPixels& Store() {
        if (m_store.width != width() || m_store.height != height()) {
            m_store.Resize(width(), height(), ToQColor(m_background).rgb());
            m_invalid = QRegion(rect());
            m_blank = true;
            m_blankColour = m_background;
        }
        return m_store;
    }
    // The pixels for a context to draw on: those of the paint under way, or
    // else its own, kept from now on.
    CPixels& StoreToDraw() {
        if (m_paintPixels) {
            m_drawnOn = true;
            return *m_paintPixels;
        }
        if (!m_keeps) Keep();
        CPixels& store = Store();
        m_blank = false;
        return store;
    }

    // Shows the store's pixels in the area at once.
    void Present(const QRect& area) {
        if (!m_painting.isEmpty() || !isVisible()) return; // a paint under way shows its own area
        m_presenting = true;
        repaint(area);
        m_presenting = false;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!m_keeps && m_paintedSize != size()) m_invalid = QRegion(rect());
        // Exposed areas are drawn again; a presentation draws only what is invalid inside it.
        QRegion area = (m_presenting ? e->region() & m_invalid : e->region()) & rect();
        if (m_frame) area -= m_clientArea;
        m_invalid -= area;
        if (!m_keeps) {
            // What is not painted now is on the backing store already.
            if (area.isEmpty()) return;
            // The window draws straight onto the backing store where it can,
            // every drawing clipped to the area (see CClientDC). Until it has
            // painted at its size, nothing there is its own: the area starts
            // as its background, as new scratch pixels do.
            if (CPixels lent; LendBackingStore(&lent)) {
                const bool filled = m_paintedSize != size();
                if (filled) Fill(area, lent);
                Paint(area, lent, true, filled);
                m_paintedSize = size();
                return;
            }
            CPixels& scratch = PaintScratch(g_paintDepth);
            // Whatever another window left on it is erased where this one
            // paints. Only that area is shown, so only it is filled: nested
            // windows of about the screen's size take turns here, and each
            // would fill all its pixels for a border or a bar.
            const bool filled = scratch.width != width() || scratch.height != height();
            if (filled) {
                scratch.Reshape(width(), height());
                Fill(area, scratch);
            }
            Paint(area, scratch, true, filled);
            m_paintedSize = size();
            Show(area, scratch);
            return;
        }
        CPixels& store = Store();
        if (!area.isEmpty()) {
            // (A new store is background already: erasing it again would only cost time.)
            const bool erase = !m_blank || m_blankColour != m_background;
            m_blank = false;
            Paint(area, store, erase);
        }
        Show(e->region(), store);
    }
    bool event(QEvent* e) override {
        if (m_frame) {
            // A click on the non-client area is no client click of this window nor one of its parent.
            switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel: e->accept(); return true;
            default: return QWidget::event(e);
            }
        }
        if (ReportInput(m_hwnd, this, e)) return true;
        return QWidget::event(e);
    }

private:
    // The window's WM_PAINT for the area, drawn on the pixels. As BeginPaint
    // does, it first lets the window erase its background (when erase): one
    // that answers it did (such as one that paints all its area at each
    // paint) is spared the fill with the background colour, unless it then
    // draws nothing at all. Pixels filled with it just before (filled) are
    // not filled again for a window that leaves its erasing to the system.
    void Paint(const QRegion& area, CPixels& pixels, bool erase, bool filled = false) {
        m_painting = area;
        m_paintPixels = &pixels;
        ++g_paintDepth;
        if (m_frame) {
            // The non-client area has no background message: it starts from the background colour.
            if (erase && !filled) Fill(area, pixels);
            SendGuarded(m_hwnd, WM_NCPAINT);
            --g_paintDepth;
            m_paintPixels = nullptr;
            m_painting = QRegion();
            return;
        }
        const bool erased = erase && Erase();
        if (erase && !erased && !filled) Fill(area, pixels);
        m_drawnOn = false;
        SendGuarded(m_hwnd, WM_PAINT);
        if (erased && !m_drawnOn) Fill(area, pixels);
        --g_paintDepth;
        m_paintPixels = nullptr;
        m_painting = QRegion();
    }
    // WM_ERASEBKGND with a context of the paint; whether the window erased.
    bool Erase() {
        if (HasPending() || !IsWindow(m_hwnd)) return false;
        LRESULT erased = 0;
        Guarded([&] {
            CWnd* wnd = WndOf(m_hwnd);
            CPaintDC dc(wnd);
            erased = wnd->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc));
        });
        return erased != 0 && !HasPending();
    }
    void Fill(const QRegion& area, CPixels& pixels) {
        QImage view(reinterpret_cast<uchar*>(pixels.Data()), pixels.width, pixels.height, pixels.stride,
                    QImage::Format_RGB32);
        QPainter erase(&view);
        for (const QRect& r : area) erase.fillRect(r, ToQColor(m_background));
    }
    void Show(const QRegion& region, const CPixels& pixels) {
        if (CopyToBackingStore(region, pixels)) return;
        QPainter p(this);
        const QImage image(reinterpret_cast<const uchar*>(pixels.Data()), pixels.width, pixels.height, pixels.stride,
                           QImage::Format_RGB32);
        for (const QRect& r : region) p.drawImage(r.topLeft(), image, r);
    }
    // The image of the backing store that the paint under way goes to, when
    // it is one of 32 bits at one device pixel a pixel, and where the widget
    // lies in it; null otherwise.
    QImage* BackingImage(QPoint* offset) {
        // (The redirection's offset takes the device's point to the widget's.)
        QPaintDevice* device = redirected(offset);
        *offset = -*offset;
        if (!device || device->devType() != QInternal::Image) return nullptr;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
            return nullptr;
        return image->devicePixelRatio() == 1.0 ? image : nullptr;
    }
    // The backing store's pixels under the widget, lent for the paint under
    // way, when its image holds the whole widget; whether it does. (Every
    // drawing of the layer gives its 32-bit pixels full alpha, so that a
    // premultiplied image takes them as they are.)
    bool LendBackingStore(CPixels* pixels) {
        QPoint offset;
        QImage* image = BackingImage(&offset);
        if (!image || !image->rect().contains(QRect(offset, size()))) return false;
        pixels->width = width();
        pixels->height = height();
        pixels->bitsPerPixel = 32;
        pixels->stride = static_cast<int>(image->bytesPerLine());
        pixels->lent = reinterpret_cast<std::uint32_t*>(image->scanLine(offset.y())) + offset.x();
        return true;
    }
    // Copies the pixels' rectangles of the region straight onto the backing
    // store, when the paint goes to a 32-bit image of it at one device pixel
    // a pixel; whether it did. (A paint's clip of several rectangles sends a
    // QPainter's drawImage down its span path, which hands even a plain copy
    // to Qt's thread pool: a first paint then starts a thread a core.)
    bool CopyToBackingStore(const QRegion& region, const CPixels& pixels) {
        QPoint offset;
        QImage* image = BackingImage(&offset);
        if (!image || pixels.bitsPerPixel != 32) return false;
        const bool opaque = image->format() == QImage::Format_RGB32;
        const QRect inside = image->rect().translated(-offset) & QRect(0, 0, pixels.width, pixels.height);
        for (const QRect& r : region) {
            const QRect part = r & inside;
            for (int y = part.top(); y <= part.bottom(); ++y) {
                auto* to = reinterpret_cast<std::uint32_t*>(image->scanLine(y + offset.y())) + part.left() + offset.x();
                const auto* from = reinterpret_cast<const std::uint32_t*>(pixels.Row(y)) + part.left();
                if (opaque) {
                    std::memcpy(to, from, static_cast<std::size_t>(part.width()) * 4);
                } else {
                    // The layer's pixels carry no alpha: they show opaque, as a drawn RGB32 image does.
                    for (int x = 0; x < part.width(); ++x) to[x] = from[x] | 0xFF000000u;
                }
            }
        }
        return true;
    }
    // From now on the window keeps its pixels, starting from its picture on
    // the backing store when it has painted at its size (else from its
    // background, all invalid, as a new window).
    void Keep() {
        m_keeps = true;
        if (m_paintedSize != size() || size().isEmpty()) return;
        QBackingStore* backing = backingStore();
        QPaintDevice* device = backing ? backing->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return;
        const auto* whole = static_cast<const QImage*>(device);
        const QImage picture =
            whole->copy(QRect(mapTo(window(), QPoint(0, 0)), size())).convertToFormat(QImage::Format_RGB32);
        const QRegion invalid = m_invalid;
        CPixels& store = Store();
        m_invalid = invalid; // (not all, as for new pixels: the picture is the window's)
        for (int y = 0; y < store.height; ++y)
            std::memcpy(store.Row(y), picture.constScanLine(y), static_cast<std::size_t>(store.width) * 4);
        m_blank = false;
    }

    HWND m_hwnd;
};

// A top-level window's widget as the peers see it, whatever its Qt class:
// its menu bar and client area, and the kit's bars, which are its direct
// children (each keeps its place in client coordinates in kClientRect).
class CTopState {
public:
    virtual ~CTopState() = default;
    bool m_settingGeometry = false;
    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    static constexpr const char* kClientRect = "lvClientRect";

    virtual QWidget* Self() = 0;
    HWND Hwnd() const { return m_hwnd; }
    // (A bar set before the frame is shown is not visible yet, but will be.)
    int MenuHeight() const { return m_menuBar && !m_menuBar->isHidden() ? m_menuBar->sizeHint().height() : 0; }
    void Layout() {
        QWidget* self = Self();
        const int top = MenuHeight();
        if (m_menuBar) m_menuBar->setGeometry(0, 0, self->width(), top);
        if (m_client) m_client->setGeometry(0, top, self->width(), std::max(0, self->height() - top));
        for (QWidget* child : self->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QVariant place = child->property(kClientRect);
            if (place.isValid()) child->setGeometry(place.toRect().translated(0, top));
        }
        if (top == m_laidOutMenu) return;
        m_laidOutMenu = top;
        // The client area changed under the layer: it tells the window.
        if (!HasPending() && IsWindow(m_hwnd)) Guarded([&] { OnPeerClientChanged(m_hwnd); });
    }

protected:
    explicit CTopState(HWND hwnd) : m_hwnd(hwnd) {}
    HWND m_hwnd;

private:
    int m_laidOutMenu = 0;
};

// A top-level window: reports the user's moves, sizes and closes. Frames
// of the docking kit are main windows, all others plain widgets.
template <class Base>
class TTopWidget : public Base, public CTopState {
public:
    TTopWidget(HWND hwnd, QWidget* owner, Qt::WindowFlags flags) : Base(owner, flags), CTopState(hwnd) {
        // Qt tells of each step of a move or resize, not of its end: the
        // window hears that it ended once the steps pause with no mouse
        // button held (a window manager's drag, or a tool's single move).
        m_sizeMoveEnd.setSingleShot(true);
        m_sizeMoveEnd.setInterval(kSizeMoveQuietMs);
        QObject::connect(&m_sizeMoveEnd, &QTimer::timeout, this, [this] {
            if (QGuiApplication::mouseButtons() != Qt::NoButton)
                m_sizeMoveEnd.start();
            else
                SendGuarded(m_hwnd, WM_EXITSIZEMOVE);
        });
    }
    QWidget* Self() override { return this; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // The bar's height follows its items, font and style.
        if (watched == m_menuBar &&
            (e->type() == QEvent::LayoutRequest || e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
            Layout();
        return false;
    }
    void showEvent(QShowEvent*) override { Layout(); }
    void closeEvent(QCloseEvent* e) override {
        // The window handles the close from its queue, after this event: Qt
        // counts the widget as closing until the event returns and takes a
        // second close meanwhile as done, destroying the window under a box
        // that the first one shows.
        e->ignore();
        if (!HasPending() && IsWindow(m_hwnd)) WndOf(m_hwnd)->PostMessage(WM_CLOSE);
    }
    void resizeEvent(QResizeEvent*) override {
        Layout();
        Report();
    }
    void moveEvent(QMoveEvent*) override { Report(); }
    void changeEvent(QEvent* e) override {
        // The window hears that it gains or loses activation (a drop-down closes when the user clicks away).
        if (e->type() == QEvent::ActivationChange && !HasPending() && IsWindow(m_hwnd))
            SendGuarded(m_hwnd, WM_NCACTIVATE, this->isActiveWindow() ? TRUE : FALSE);
        Base::changeEvent(e);
    }

private:
    void Report() {
        if (m_settingGeometry || HasPending() || !IsWindow(m_hwnd)) return;
        const QRect g = this->geometry();
        CRect before;
        WndOf(m_hwnd)->GetWindowRect(&before);
        if (before != FromQRect(g)) m_sizeMoveEnd.start();
        Guarded([&] { OnPeerGeometry(WndOf(m_hwnd), FromQRect(g)); });
    }

    static constexpr int kSizeMoveQuietMs = 100;
    QTimer m_sizeMoveEnd;
};

// Qt disables the windows a widget holds together with it, where the system
// disables a window and its children only, never the windows it owns (a
// customise sheet whose toolbar page disables and enables the desktop frame
// behind it stays usable). Each owned window below takes back its own state.
void KeepOwnedWindowsState(QWidget* widget) {
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (!child->isWindow() || child->isEnabled()) continue;
        const auto* top = dynamic_cast<CTopState*>(child);
        const CWndState* s = top ? FindState(top->Hwnd()) : nullptr;
        if (s && !(s->style & WS_DISABLED)) child->setEnabled(true);
    }
}

class CQtPeer : public IWndPeer {
public:
    CQtPeer(CWnd* wnd, QWidget* widget, QWidget* content) : m_hwnd(wnd->m_hWnd), m_widget(widget), m_content(content) {}
    ~CQtPeer() override {
        QWidget* widget = m_widget.data();
        if (!widget) return;
        if (InsideQtDelivery()) {
            // The window went from inside an event that Qt is still delivering to this widget or one of its
            // children (a click that closes its own window): the widget goes once that delivery is over.
            widget->hide();
            widget->deleteLater();
        } else {
            delete widget;
        }
    }

    QWidget* Widget() const { return m_widget; }
    QWidget* Content() const { return m_content ? m_content.data() : m_widget.data(); }

    void SetGeometry(const CRect& rect) override {
        if (!m_widget) return;
        auto* top = dynamic_cast<CTopState*>(m_widget.data());
        if (top) top->m_settingGeometry = true;
        if (top) {
            if (QScreen* screen = QGuiApplication::screenAt(QPoint(rect.CenterPoint().x, rect.CenterPoint().y)))
                top->Self()->setScreen(screen);
        }
        m_widget->setGeometry(ToQRect(rect));
        if (top) {
            top->Layout();
            top->m_settingGeometry = false;
        }
    }
    void SetVisible(bool visible) override {
        if (m_widget) m_widget->setVisible(visible);
    }
    void SetMouseThrough(bool on) override {
        if (!m_widget) return;
        // Widgets the pointer always passes (a group box) stay so.
        static constexpr char kThrough[] = "lvMouseThrough";
        QList<QWidget*> widgets = m_widget->findChildren<QWidget*>();
        widgets.prepend(m_widget);
        for (QWidget* w : widgets) {
            if (on && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) {
                w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
                w->setProperty(kThrough, true);
            } else if (!on && w->property(kThrough).toBool()) {
                w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
                w->setProperty(kThrough, QVariant());
            }
        }
    }
    void SetEnabled(bool enabled) override {
        if (!m_widget) return;
        m_widget->setEnabled(enabled);
        if (!enabled) KeepOwnedWindowsState(m_widget);
    }
    void Sync(ESync what) override {
        if (!m_widget) return;
        CWnd* wnd = WndOf(m_hwnd);
        if (!wnd) return;
        if (what == ESync::Font) {
            if (CWndState* s = FindState(m_hwnd); s && s->hasFont) m_widget->setFont(ToQFont(s->logFont));
        } else if (what == ESync::Text && m_widget->isWindow()) {
            CString text;
            wnd->GetWindowText(text);
            m_widget->setWindowTitle(ToQ(text));
        }
        SyncClass(wnd, what);
    }
    void Invalidate(const CRect* rect) override {
        QWidget* c = Content();
        if (!c) return;
        const QRect area = rect ? ToQRect(*rect) & c->rect() : c->rect();
        if (auto* client = dynamic_cast<CClientWidget*>(c)) client->m_invalid += area;
        c->update(area);
    }
    void Update() override {
        QWidget* c = Content();
        if (auto* client = dynamic_cast<CClientWidget*>(c)) {
            // Only what is invalid: the rest of the store is up to date.
            if (!client->m_invalid.isEmpty()) client->repaint(client->m_invalid);
        } else if (c) {
            c->repaint();
        }
    }
    void SetFocus() override {
        if (QWidget* c = Content()) c->setFocus(Qt::OtherFocusReason);
    }
    void SetCapture(bool on) override {
        QWidget* c = Content();
        if (!c || !c->isVisible()) return;
        if (on)
            c->grabMouse();
        else
            c->releaseMouse();
    }
    void StackUnder(IWndPeer* other) override {
        auto* peer = dynamic_cast<CQtPeer*>(other);
        if (m_widget && peer && peer->m_widget) m_widget->stackUnder(peer->m_widget);
    }
    void Raise() override {
        if (m_widget) m_widget->raise();
    }
    void Lower() override {
        if (m_widget) m_widget->lower();
    }
    CRect GetClientMargins() const override {
        auto* top = dynamic_cast<CTopState*>(m_widget.data());
        return top ? CRect(0, top->MenuHeight(), 0, 0) : CRect();
    }
    CPixels* GetBackingStore() override {
        auto* client = dynamic_cast<CClientWidget*>(Content());
        return client ? &client->StoreToDraw() : nullptr;
    }
    CRects GetPaintArea() const override {
        auto* client = dynamic_cast<CClientWidget*>(Content());
        CRects area;
        if (client)
            for (const QRect& r : client->m_painting) area.push_back(FromQRect(r));
        return area;
    }
    void Present(const CRect& rect) override {
        if (auto* client = dynamic_cast<CClientWidget*>(Content())) client->Present(ToQRect(rect));
    }

protected:
    virtual void SyncClass(CWnd*, ESync) {}

    HWND m_hwnd;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_content;
};

// A child window with a non-client area: the outer widget is a frame
// widget that paints the area, the client widget lies inside it at the
// margins. Children and input belong to the client widget.
class CFramedPeer : public CQtPeer {
public:
    CFramedPeer(CWnd* wnd, CClientWidget* frame, CClientWidget* client, const CRect& margins)
        : CQtPeer(wnd, frame, client), m_margins(margins) {}

    void SetGeometry(const CRect& rect) override {
        CQtPeer::SetGeometry(rect);
        Layout();
    }
    void SetFrameMargins(const CRect& margins) override {
        m_margins = margins;
        Layout();
        InvalidateFrame();
    }
    void Update() override {
        CQtPeer::Update();
        if (CClientWidget* frame = Frame(); frame && !frame->m_invalid.isEmpty()) frame->repaint(frame->m_invalid);
    }
    CPixels* GetWindowStore() override {
        CClientWidget* frame = Frame();
        return frame ? &frame->StoreToDraw() : nullptr;
    }
    CRects GetFramePaintArea() const override {
        CRects area;
        if (CClientWidget* frame = Frame())
            for (const QRect& r : frame->m_painting) area.push_back(FromQRect(r));
        return area;
    }
    void InvalidateFrame() override {
        CClientWidget* frame = Frame();
        if (!frame) return;
        const QRegion area = QRegion(frame->rect()) - frame->m_clientArea;
        frame->m_invalid += area;
        frame->update(area);
    }
    void PresentWindow(const CRect& rect) override {
        if (CClientWidget* frame = Frame()) {
            // Over the client widget nothing of the window's pixels shows.
            frame->Present(ToQRect(rect));
        }
    }

private:
    CClientWidget* Frame() const { return static_cast<CClientWidget*>(m_widget.data()); }
    void Layout() {
        CClientWidget* frame = Frame();
        if (!frame || !m_content) return;
        const QRect area(m_margins.left, m_margins.top, std::max(0, frame->width() - m_margins.left - m_margins.right),
                         std::max(0, frame->height() - m_margins.top - m_margins.bottom));
        frame->m_clientArea = area;
        m_content->setGeometry(area);
    }

    CRect m_margins;
};

// A frame's menu bar, built from its menu and kept in step with it.
class CFramePeer : public CQtPeer {
public:
    using CQtPeer::CQtPeer;

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        if (what != ESync::Menu) return;
        auto* top = dynamic_cast<CTopState*>(m_widget.data());
        if (!top) return;
        CMenu* menu = wnd->GetMenu();
        if (!menu) {
            // The popups of a menu taken away are bound to its handles, which may go with it.
            if (top->m_menuBar) {
                top->m_menuBar->clear();
                top->m_menuBar->hide();
            }
            top->Layout();
            return;
        }
        if (!top->m_menuBar) {
            top->m_menuBar = new QMenuBar(top->Self());
            top->m_menuBar->setNativeMenuBar(false);
            top->m_menuBar->installEventFilter(top->Self());
        }
        QMenuBar* bar = top->m_menuBar;
        if (Shape(bar, *menu->m_hMenu)) {
            Refresh(bar->actions(), *menu->m_hMenu);
        } else {
            bar->clear();
            Fill(bar, nullptr, *menu->m_hMenu, m_hwnd);
        }
        bar->show();
        top->Layout();
        if (NUi::TextLogEnabled()) QtTextLogPlaces("titles", bar, bar->pos());
    }

private:
    static bool Unfilled(const QMenu* popup) { return popup->property(kPopupUnfilled).toBool(); }

    // Whether the actions have the menu's shape (so they can be refreshed in
    // place). A popup not yet filled has its menu's shape: it is made from
    // it when it opens.
    static bool Shape(QWidget* holder, const HMENU__& menu) {
        const QList<QAction*> actions = holder->actions();
        if (actions.size() != static_cast<qsizetype>(menu.items.size())) return false;
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const HMENU__::CItem& item = menu.items[static_cast<std::size_t>(i)];
            QAction* a = actions[i];
            if (a->isSeparator() != ((item.flags & MF_SEPARATOR) != 0)) return false;
            if ((a->menu() != nullptr) != (item.popup != nullptr)) return false;
            // A popup is refreshed in place only for the menu it was made from: its
            // opening asks for that handle, and another menu's may be gone.
            if (item.popup && a->menu()->property(kPopupHandle).value<quintptr>() !=
                                  reinterpret_cast<quintptr>(item.popup.get()))
                return false;
            if (item.popup && !Unfilled(a->menu()) && !Shape(a->menu(), *item.popup)) return false;
            if (!item.popup && a->data().toUInt() != item.id) return false;
        }
        return true;
    }

    static void Refresh(const QList<QAction*>& actions, const HMENU__& menu) {
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const HMENU__::CItem& item = menu.items[static_cast<std::size_t>(i)];
            QAction* a = actions[i];
            if (item.flags & MF_SEPARATOR) continue;
            a->setText(ToQ(item.text));
            a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            if (item.popup) {
                if (!Unfilled(a->menu())) Refresh(a->menu()->actions(), *item.popup);
            } else {
                a->setCheckable((item.flags & MF_CHECKED) != 0);
                a->setChecked((item.flags & MF_CHECKED) != 0);
            }
        }
    }

    // The actions of the menu's items. A popup's own items are made when it
    // first opens: a frame's menus hold some hundreds of items, most of them
    // in popups that are never opened, and a new frame would wait for them.
    static void Fill(QMenuBar* bar, QMenu* into, const HMENU__& menu, HWND hwnd) {
        for (const HMENU__::CItem& item : menu.items) {
            QWidget* holder = into ? static_cast<QWidget*>(into) : bar;
            if (item.flags & MF_SEPARATOR) {
                QAction* separator = new QAction(holder);
                separator->setSeparator(true);
                holder->addAction(separator);
                continue;
            }
            if (item.popup) {
                QMenu* popup = new QMenu(ToQ(item.text), holder);
                HMENU handle = item.popup.get();
                popup->setProperty(kPopupHandle, QVariant::fromValue(reinterpret_cast<quintptr>(handle)));
                popup->setProperty(kPopupUnfilled, true);
                QObject::connect(popup, &QMenu::aboutToShow, popup, [bar, popup, handle, hwnd] {
                    SendGuarded(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(handle), 0);
                    if (!IsWindow(hwnd)) return;
                    if (Unfilled(popup)) {
                        popup->setProperty(kPopupUnfilled, false);
                        Fill(bar, popup, *handle, hwnd);
                    } else {
                        Refresh(popup->actions(), *handle);
                    }
                    NUi::TextLogMenu(*handle);
                    QtTextLogPlaces("items", popup, QPoint());
                });
                QAction* a = popup->menuAction();
                a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                holder->addAction(a);
                continue;
            }
            QAction* a = new QAction(ToQ(item.text), holder);
            a->setData(item.id);
            a->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            a->setCheckable((item.flags & MF_CHECKED) != 0);
            a->setChecked((item.flags & MF_CHECKED) != 0);
            const UINT id = item.id;
            QObject::connect(a, &QAction::triggered, a, [hwnd, id] {
                DeliverPeerInput(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
            });
            holder->addAction(a);
        }
    }
};

class CButtonPeer : public CQtPeer {
public:
    using CQtPeer::CQtPeer;

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        CString text;
        wnd->GetWindowText(text);
        if (auto* check = qobject_cast<QCheckBox*>(m_widget.data())) {
            QSignalBlocker block(check);
            if (what == ESync::Text) check->setText(ToQ(text));
            const int state = static_cast<int>(wnd->SendMessage(BM_GETCHECK));
            check->setCheckState(state == BST_CHECKED         ? Qt::Checked
                                 : state == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
        } else if (auto* radio = qobject_cast<QRadioButton*>(m_widget.data())) {
            QSignalBlocker block(radio);
            if (what == ESync::Text) radio->setText(ToQ(text));
            radio->setChecked(wnd->SendMessage(BM_GETCHECK) == BST_CHECKED);
        } else if (auto* push = qobject_cast<QPushButton*>(m_widget.data())) {
            if (what == ESync::Text) push->setText(ToQ(text));
            if (push->isCheckable()) {
                QSignalBlocker block(push);
                push->setChecked(wnd->SendMessage(BM_GETCHECK) == BST_CHECKED);
            } else {
                push->setDefault((wnd->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
            }
        } else if (auto* group = qobject_cast<QGroupBox*>(m_widget.data())) {
            if (what == ESync::Text) group->setTitle(ToQ(text));
        }
    }
};

constexpr DWORD kStaticNoPrefix = 0x80;

// A static's text as it shows: "&" marks the mnemonic letter and is not
// drawn ("&&" draws one), unless the style says the text has no prefixes.
QString LabelText(const CString& text, DWORD style) {
    if (style & kStaticNoPrefix) return ToQ(text);
    std::wstring shown;
    const std::wstring& raw = text.Str();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == L'&') {
            if (++i == raw.size()) break;
        }
        shown += raw[i];
    }
    return QString::fromStdWString(shown);
}

// A static's label: before it paints, its parent may choose its colours
// (WM_CTLCOLORSTATIC); without an answer it keeps the style's look.
class CStaticLabel : public QLabel {
public:
    CStaticLabel(HWND hwnd, const QString& text, QWidget* parent) : QLabel(text, parent), m_hwnd(hwnd) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        CStaticColors colors;
        bool custom = false;
        if (!HasPending() && IsWindow(m_hwnd)) Guarded([&] { custom = GetStaticColors(WndOf(m_hwnd), &colors); });
        if (!custom || HasPending()) return QLabel::paintEvent(e);
        {
            QPainter p(this);
            const CPixels& back = colors.background;
            if (back.width > 0 && back.bitsPerPixel == 32)
                p.drawImage(0, 0,
                            QImage(reinterpret_cast<const uchar*>(back.Data()), back.width, back.height, back.stride,
                                   QImage::Format_RGB32));
            if (pixmap().isNull() && !text().isEmpty()) {
                const int flags = static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())) |
                                  (wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0);
                const QRect area = contentsRect();
                if (colors.bkMode != TRANSPARENT)
                    p.fillRect(style()->itemTextRect(fontMetrics(), area, flags, isEnabled(), text()),
                               ToQColor(colors.bkColor));
                QPalette look = palette();
                look.setColor(QPalette::Active, QPalette::WindowText, ToQColor(colors.textColor));
                look.setColor(QPalette::Inactive, QPalette::WindowText, ToQColor(colors.textColor));
                style()->drawItemText(&p, area, flags, look, isEnabled(), text(), QPalette::WindowText);
                return;
            }
        }
        QLabel::paintEvent(e); // a picture over the chosen background
    }

private:
    HWND m_hwnd;
};

class CStaticPeer : public CQtPeer {
public:
    using CQtPeer::CQtPeer;

private:
    // The style's picture of a standard icon, at the style's icon size.
    static QPixmap StandardIcon(HICON icon, QWidget* widget) {
        QStyle::StandardPixmap which;
        switch (NUi::StandardIconId(icon)) {
        case IDI_HAND: which = QStyle::SP_MessageBoxCritical; break;
        case IDI_QUESTION: which = QStyle::SP_MessageBoxQuestion; break;
        case IDI_EXCLAMATION: which = QStyle::SP_MessageBoxWarning; break;
        case IDI_ASTERISK: which = QStyle::SP_MessageBoxInformation; break;
        default: return QPixmap();
        }
        QStyle* style = widget->style();
        const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
        return style->standardIcon(which, nullptr, widget).pixmap(size, size);
    }

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        auto* label = qobject_cast<QLabel*>(m_widget.data());
        if (label && what == ESync::Image) {
            // A label shows a picture or a text: a static without an icon
            // keeps its text (a new widget is given both in turn).
            if (const HICON icon = static_cast<CStatic*>(wnd)->GetIcon()) {
                label->setPixmap(StandardIcon(icon, label));
                return;
            }
            if (label->pixmap().isNull()) return;
        } else if (!label || what != ESync::Text) {
            return;
        }
        CString text;
        wnd->GetWindowText(text);
        label->setText(LabelText(text, wnd->GetStyle()));
    }
};

class CEditPeer : public CQtPeer {
public:
    using CQtPeer::CQtPeer;

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        auto* edit = qobject_cast<QLineEdit*>(m_widget.data());
        if (!edit) return;
        QSignalBlocker block(edit);
        if (what == ESync::Text) {
            const CWndState* state = FindState(wnd->m_hWnd);
            const QString text = state ? ToQ(state->text) : QString();
            if (edit->text() != text) edit->setText(text);
        } else if (what == ESync::Style) {
            edit->setReadOnly((wnd->GetStyle() & ES_READONLY) != 0);
        } else if (what == ESync::Selection) {
            int start = 0, end = 0;
            static_cast<CEdit*>(wnd)->GetSel(start, end);
            edit->setSelection(start, end - start);
        }
    }
};

// A combo box that tells its window when the list drops down and closes:
// CBN_DROPDOWN, then on closing CBN_SELENDOK (a choice was made, reported
// by the activation that follows the close) or CBN_SELENDCANCEL, and
// CBN_CLOSEUP. Moving through the dropped list selects, as on the
// desktop's combo boxes, so that a cancelled list leaves its last item.
class CLvComboBox : public QComboBox {
public:
    CLvComboBox(HWND hwnd, QWidget* parent) : QComboBox(parent), m_hwnd(hwnd) {
        QObject::connect(this, &QComboBox::activated, this, [this](int index) {
            m_chosen = true;
            SendGuarded(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(index));
            NotifyParent(m_hwnd, CBN_SELCHANGE);
            NotifyParent(m_hwnd, CBN_SELENDOK);
        });
        QObject::connect(this, &QComboBox::highlighted, this, [this](int index) {
            if (!m_dropped || HasPending() || !IsWindow(m_hwnd)) return;
            // The pointer over an item that cannot be chosen selects nothing.
            if (!(model()->index(index, 0).flags() & Qt::ItemIsEnabled)) return;
            if (static_cast<int>(CWnd::FromHandle(m_hwnd)->SendMessage(CB_GETCURSEL)) == index) return;
            SendGuarded(m_hwnd, CB_SETCURSEL, static_cast<WPARAM>(index));
            NotifyParent(m_hwnd, CBN_SELCHANGE);
        });
    }
    bool IsDropped() const { return m_dropped; }

    void showPopup() override {
        m_dropped = true;
        m_chosen = false;
        SendGuarded(m_hwnd, CB_SHOWDROPDOWN, TRUE);
        NotifyParent(m_hwnd, CBN_DROPDOWN);
        // After CBN_DROPDOWN, whose handler may fill the list anew.
        MarkChoosableItems(m_hwnd, this);
        // (The list is made when it first drops down: a dialog of many
        // boxes makes none of them before it is needed.)
        KeepPointerOffDisabledItems(this);
        QComboBox::showPopup();
    }
    void hidePopup() override {
        const bool wasDropped = m_dropped;
        m_dropped = false;
        QComboBox::hidePopup();
        if (!wasDropped) return;
        SendGuarded(m_hwnd, CB_SHOWDROPDOWN, FALSE);
        // A choice is activated after the list closed: decide once it had its turn.
        QTimer::singleShot(0, this, [this] {
            if (!m_chosen) NotifyParent(m_hwnd, CBN_SELENDCANCEL);
            NotifyParent(m_hwnd, CBN_CLOSEUP);
        });
    }

private:
    HWND m_hwnd;
    bool m_dropped = false;
    bool m_chosen = false;
};

// The edit part of an editable combo box: the box's own line edit, which
// the box places itself.
class CComboEditPeer : public CEditPeer {
public:
    using CEditPeer::CEditPeer;
    void SetGeometry(const CRect& rect) override { (void)rect; }
};

class CListPeer : public CQtPeer {
public:
    CListPeer(CWnd* wnd, QWidget* widget, bool combo) : CQtPeer(wnd, widget, nullptr), m_combo(combo) {}

    // A drop-down combo box's rectangle reaches down over its list; the closed box is one field high.
    void SetGeometry(const CRect& rect) override {
        auto* box = qobject_cast<QComboBox*>(m_widget.data());
        if (!box) return CQtPeer::SetGeometry(rect);
        CRect field = rect;
        field.bottom = field.top + std::min(rect.Height(), box->sizeHint().height());
        CQtPeer::SetGeometry(field);
    }

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        if (what != ESync::Items && what != ESync::Selection && what != ESync::Text && what != ESync::Dropped) return;
        const UINT count = m_combo ? CB_GETCOUNT : LB_GETCOUNT;
        const UINT cursel = m_combo ? CB_GETCURSEL : LB_GETCURSEL;
        QStringList items;
        if (what == ESync::Items) {
            const int n = static_cast<int>(wnd->SendMessage(count));
            for (int i = 0; i < n; ++i) {
                CString text;
                if (m_combo)
                    static_cast<CComboBox*>(wnd)->GetLBText(i, text);
                else
                    static_cast<CListBox*>(wnd)->GetText(i, text);
                items << ToQ(text);
            }
        }
        const int selection = static_cast<int>(wnd->SendMessage(cursel));
        if (what == ESync::Dropped) {
            // The box reports the user's opening itself; only a change by the program is shown here.
            auto* box = dynamic_cast<CLvComboBox*>(m_widget.data());
            const bool dropped = static_cast<CComboBox*>(wnd)->GetDroppedState() != FALSE;
            if (box && dropped != box->IsDropped()) dropped ? box->showPopup() : box->hidePopup();
            return;
        }
        if (auto* box = qobject_cast<QComboBox*>(m_widget.data())) {
            if (what == ESync::Text && box->isEditable()) {
                // The text the user typed, handed back: the edit part keeps its caret.
                CString text;
                wnd->GetWindowText(text);
                if (box->currentText() == ToQ(text)) return;
            }
            QSignalBlocker block(box);
            if (what == ESync::Items) {
                box->clear();
                box->addItems(items);
            }
            box->setCurrentIndex(selection);
            if (box->isEditable() && what == ESync::Text) {
                CString text;
                wnd->GetWindowText(text);
                box->setEditText(ToQ(text));
            }
        } else if (auto* list = qobject_cast<QListWidget*>(m_widget.data())) {
            QSignalBlocker block(list);
            if (what == ESync::Items) {
                list->clear();
                list->addItems(items);
            }
            list->setCurrentRow(selection);
        }
    }

private:
    bool m_combo;
};

// Keys of a native control go through the application's pre-translation
// first, so that a dialog sees Enter and Escape.
class CKeyFilter : public QObject {
public:
    CKeyFilter(HWND hwnd, QObject* parent) : QObject(parent), m_hwnd(hwnd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut || e->type() == QEvent::ToolTip)
            return ReportInput(m_hwnd, qobject_cast<QWidget*>(watched), e);
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
        return ReportInput(m_hwnd, qobject_cast<QWidget*>(watched), e);
    }

protected:
    HWND Hwnd() const { return m_hwnd; }

private:
    HWND m_hwnd;
};

// Keys with Ctrl or Alt and the function keys that a native control gets
// are reported to the layer as well, so that the frame's shortcuts (an
// accelerator in a window's pre-translation) still run; a key nobody takes
// stays the toolkit's.
class CShortcutKeyFilter : public CKeyFilter {
public:
    using CKeyFilter::CKeyFilter;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const bool function = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F24;
        const bool modified = (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
        const bool dialogKey = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                               key->key() == Qt::Key_Escape; // the common filter's
        if ((!function && !modified) || dialogKey) return false;
        return ReportInput(Hwnd(), qobject_cast<QWidget*>(watched), e);
    }
};

// The keys that move a closed drop-down list's selection are the window's
// (its class moves it, unless a class of its own answers them otherwise),
// not the toolkit's: the box does nothing with them itself. With Alt or
// Ctrl, or while the list is open, they stay the toolkit's.
class CClosedListKeyFilter : public QObject {
public:
    CClosedListKeyFilter(HWND hwnd, QComboBox* box) : QObject(box), m_hwnd(hwnd), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const bool open = m_box->view() && m_box->view()->isVisible();
        if (open || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: ReportInput(m_hwnd, qobject_cast<QWidget*>(watched), e); return true;
        default: return false;
        }
    }

private:
    HWND m_hwnd;
    QComboBox* m_box;
};

// An edit's typed characters and pastes go to the window as WM_CHAR and
// WM_PASTE, so that a control built on it decides what enters; the class
// then inserts at the selection the toolkit shows. Editing keys (Backspace,
// Delete, arrows, Ctrl+C) stay the toolkit's own. A key the edit leaves
// (F5, Ctrl+O) is the edit window's, as on a system whose loop hands every
// key to the focus window: the application's pre-translation sees it with
// the edit's handle (the toolkit would pass it on to the dialog), and the
// key's release follows as WM_KEYUP.
class CEditKeyFilter : public CKeyFilter {
public:
    using CKeyFilter::CKeyFilter;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // Focus, Return and Escape: the filter every control has.
        if (!edit || (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease)) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::KeyPress && TakeTyped(edit, *key)) return true;
        const bool dialogKey =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
        // An editable combo box holds the keyboard itself, with keys of its own.
        if (dialogKey || qobject_cast<QComboBox*>(edit->parentWidget())) return false;
        const bool reported = m_reported.count(key->key()) > 0;
        if (e->type() == QEvent::KeyPress) {
            if (static_cast<QObject*>(edit)->event(key) && key->isAccepted()) return true;
            m_reported.insert(key->key());
        } else if (!reported || key->isAutoRepeat()) {
            // The release of a key the edit kept stays its own; a held key repeats its press alone.
            static_cast<QObject*>(edit)->event(key);
            key->accept();
            return true;
        } else {
            m_reported.erase(key->key());
        }
        key->accept();
        ReportInput(Hwnd(), edit, e);
        return true;
    }

    // Typed text and pastes: the window's to insert. True when taken.
    bool TakeTyped(QLineEdit* edit, QKeyEvent& key) {
        const bool paste = key.matches(QKeySequence::Paste);
        const QString text = key.text();
        const bool typed = !paste && !text.isEmpty() && text.at(0).unicode() >= 32 && text.at(0).unicode() != 0x7F &&
                           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (!paste && !typed) return false;
        if (HasPending() || !IsWindow(Hwnd())) return true;
        const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int end = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();
        SendGuarded(Hwnd(), EM_SETSEL, static_cast<WPARAM>(start), end);
        if (paste) {
            SendGuarded(Hwnd(), WM_PASTE);
        } else {
            ReportInput(Hwnd(), edit, &key);
            m_reported.insert(key.key());
        }
        return true;
    }

private:
    std::set<int> m_reported; // keys whose press the window had: their release is its too
};

// An editable combo box holds the keyboard for its line edit and passes the
// keys on to it directly, past the edit's own filters: the box's filter
// gives them to the edit's window as the edit's filter would.
class CComboEditKeyFilter : public CEditKeyFilter {
public:
    CComboEditKeyFilter(HWND editHwnd, QLineEdit* edit, QObject* parent)
        : CEditKeyFilter(editHwnd, parent), m_edit(edit) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        (void)watched;
        if (e->type() != QEvent::KeyPress || !m_edit) return false;
        return TakeTyped(m_edit.data(), *static_cast<QKeyEvent*>(e));
    }

private:
    QPointer<QLineEdit> m_edit;
};

QWidget* ParentWidget(CWnd* wnd) {
    CWndState* s = FindState(wnd->m_hWnd);
    CWndState* parent = s ? FindState((s->style & WS_CHILD) ? s->parent : s->owner) : nullptr;
    auto* peer = parent ? dynamic_cast<CQtPeer*>(parent->peer.get()) : nullptr;
    if (!peer) return nullptr;
    return (s->style & WS_CHILD) ? peer->Content() : peer->Widget();
}

std::unique_ptr<IWndPeer> MakeControl(CWnd* wnd, const CString& cls, DWORD style, QWidget* parent) {
    const HWND hwnd = wnd->m_hWnd;
    CString text;
    wnd->GetWindowText(text);
    std::unique_ptr<CQtPeer> peer;
    QWidget* widget = nullptr;
    // Owner-drawn buttons and statics that paint themselves are the layer's
    // windows: a static is owner-drawn or of a class that answers its WM_PAINT
    // (a picture loaded from the resources, whatever its template says).
    if ((cls == WC_BUTTON && (style & BS_TYPEMASK) == BS_OWNERDRAW) ||
        (cls == WC_STATIC && ((style & SS_TYPEMASK) == SS_OWNERDRAW || IsSelfPaintedStatic(wnd))))
        return nullptr;
    if (cls == WC_WEBBROWSER) return MakeWebBrowserPeer(wnd, parent);
    if (auto list = MakeListPeer(wnd, cls, style, parent)) {
        QWidget* w = static_cast<CQtPeer*>(list.get())->Widget();
        if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable())
            box->installEventFilter(new CClosedListKeyFilter(hwnd, box));
        w->installEventFilter(new CKeyFilter(hwnd, w));
        w->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        w->setVisible((style & WS_VISIBLE) != 0);
        return list;
    }
    if (cls == WC_BUTTON) {
        const DWORD kind = style & BS_TYPEMASK;
        if (kind == BS_GROUPBOX) {
            widget = new QGroupBox(ToQ(text), parent);
            // A group box only frames the controls in it, which are its
            // siblings and may lie under it: the pointer reaches them
            // through it, as it reaches the window under any group box.
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        } else if ((style & BS_PUSHLIKE) && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)) {
            // Down while checked; the check state stays the control's (the
            // click's handling sets the picture back to it).
            auto* push = new QPushButton(ToQ(text), parent);
            push->setAutoDefault(false);
            push->setCheckable(true);
            QObject::connect(push, &QPushButton::clicked, push, [hwnd] { SendGuarded(hwnd, BM_CLICK); });
            widget = push;
        } else if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE) {
            auto* box = new QCheckBox(ToQ(text), parent);
            box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            QObject::connect(box, &QCheckBox::clicked, box, [hwnd] { SendGuarded(hwnd, BM_CLICK); });
            widget = box;
        } else if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON) {
            auto* radio = new QRadioButton(ToQ(text), parent);
            radio->setAutoExclusive(false);
            QObject::connect(radio, &QRadioButton::clicked, radio, [hwnd] { SendGuarded(hwnd, BM_CLICK); });
            widget = radio;
        } else {
            auto* push = new QPushButton(ToQ(text), parent);
            push->setAutoDefault(false);
            push->setDefault(kind == BS_DEFPUSHBUTTON);
            QObject::connect(push, &QPushButton::clicked, push, [hwnd] { SendGuarded(hwnd, BM_CLICK); });
            widget = push;
        }
        peer = std::make_unique<CButtonPeer>(wnd, widget, nullptr);
    } else if (cls == WC_STATIC) {
        if ((style & SS_TYPEMASK) == SS_ETCHEDHORZ) {
            auto* line = new QFrame(parent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            widget = line;
        } else {
            auto* label = new CStaticLabel(hwnd, LabelText(text, style), parent);
            const DWORD align = style & SS_TYPEMASK;
            label->setAlignment((align == SS_CENTER  ? Qt::AlignHCenter
                                 : align == SS_RIGHT ? Qt::AlignRight
                                                     : Qt::AlignLeft) |
                                Qt::AlignTop);
            label->setWordWrap(true);
            label->setTextFormat(Qt::PlainText);
            // A bordered static draws its rectangle (a frame of quadrants, say).
            if (style & WS_BORDER) label->setFrameStyle(QFrame::Box | QFrame::Plain);
            widget = label;
        }
        peer = std::make_unique<CStaticPeer>(wnd, widget, nullptr);
    } else if (cls == WC_EDIT) {
        auto* edit = new QLineEdit(ToQ(text), parent);
        edit->setReadOnly((style & ES_READONLY) != 0);
        if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        QObject::connect(edit, &QLineEdit::textEdited, edit, [hwnd](const QString& now) {
            if (HasPending() || !IsWindow(hwnd)) return;
            const std::wstring value = now.toStdWString();
            // The toolkit's own editing keys changed it: the user's change.
            Guarded([&] {
                DefaultClassProc(WndOf(hwnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
                WndOf(hwnd)->SendMessage(EM_SETMODIFY, TRUE);
            });
            NotifyParent(hwnd, EN_CHANGE);
        });
        edit->installEventFilter(new CEditKeyFilter(hwnd, edit)); // the common filter below runs first
        widget = edit;
        if (auto* box = qobject_cast<QComboBox*>(parent); box && box->isEditable()) {
            box->setLineEdit(edit);
            box->installEventFilter(new CComboEditKeyFilter(hwnd, edit, edit));
            peer = std::make_unique<CComboEditPeer>(wnd, widget, nullptr);
        } else {
            peer = std::make_unique<CEditPeer>(wnd, widget, nullptr);
        }
    } else if (cls == WC_COMBOBOX) {
        auto* box = new CLvComboBox(hwnd, parent);
        box->setEditable((style & 0x3) == CBS_DROPDOWN || (style & 0x3) == CBS_SIMPLE);
        if (QLineEdit* own = box->lineEdit()) {
            // The box's own edit part (a program that makes it a window of the
            // layer replaces it, and this connection goes with it): what the
            // user types becomes the box's text and is reported as CBN_EDITCHANGE.
            QObject::connect(own, &QLineEdit::textEdited, own, [hwnd](const QString& now) {
                if (HasPending() || !IsWindow(hwnd)) return;
                const std::wstring value = now.toStdWString();
                Guarded([&] { DefaultClassProc(WndOf(hwnd), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str())); });
                NotifyParent(hwnd, CBN_EDITCHANGE);
            });
        }
        // Shortcuts typed in the box go through the application's pre-translation first.
        box->installEventFilter(new CShortcutKeyFilter(hwnd, box));
        if (!box->isEditable()) box->installEventFilter(new CClosedListKeyFilter(hwnd, box));
        widget = box;
        peer = std::make_unique<CListPeer>(wnd, widget, true);
    } else if (cls == WC_LISTBOX) {
        auto* list = new QListWidget(parent);
        const bool notify = (style & LBS_NOTIFY) != 0;
        QObject::connect(list, &QListWidget::currentRowChanged, list, [hwnd, notify](int row) {
            SendGuarded(hwnd, LB_SETCURSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(row)));
            if (notify) NotifyParent(hwnd, LBN_SELCHANGE);
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, list, [hwnd, notify] {
            if (notify) NotifyParent(hwnd, LBN_DBLCLK);
        });
        if (style & LBS_OWNERDRAWFIXED) SetOwnerDrawnRows(hwnd, list);
        widget = list;
        peer = std::make_unique<CListPeer>(wnd, widget, false);
    } else {
        auto common = MakeCommonControlPeer(wnd, cls, style, parent);
        if (!common) return nullptr;
        QWidget* w = static_cast<CQtPeer*>(common.get())->Widget();
        w->installEventFilter(new CKeyFilter(hwnd, w));
        w->setVisible((style & WS_VISIBLE) != 0);
        return common;
    }
    widget->installEventFilter(new CKeyFilter(hwnd, widget));
    widget->setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    // Qt shows a child with its parent unless it was hidden on purpose; the
    // layer's windows stay hidden until they are shown.
    widget->setVisible((style & WS_VISIBLE) != 0);
    return peer;
}

class CSyncPeer : public CQtPeer {
public:
    CSyncPeer(CWnd* wnd, QWidget* widget, WidgetSync sync, WidgetItemRect itemRect)
        : CQtPeer(wnd, widget, nullptr), m_sync(std::move(sync)), m_itemRect(std::move(itemRect)) {}
    bool GetItemRect(int index, CRect* rect) const override {
        return m_widget && m_itemRect && rect && m_itemRect(m_widget, index, rect);
    }

protected:
    void SyncClass(CWnd* wnd, ESync what) override {
        if (m_widget) m_sync(wnd, m_widget, what);
    }

private:
    WidgetSync m_sync;
    WidgetItemRect m_itemRect;
};

// A bar of the docking kit: a direct child of its frame's main window, so
// that it lies beside the client area, not in it. The layer places it in
// the frame's client coordinates; the frame's menu bar shifts it down.
class CBarPeer : public CQtPeer {
public:
    using CQtPeer::CQtPeer;
    void SetGeometry(const CRect& rect) override {
        if (!m_widget) return;
        m_widget->setProperty(CTopState::kClientRect, ToQRect(rect));
        auto* top = dynamic_cast<CTopState*>(m_widget->parentWidget());
        m_widget->setGeometry(ToQRect(rect).translated(0, top ? top->MenuHeight() : 0));
    }
};

// The main window of the bar's frame when the window is a kit bar; else null.
QMainWindow* BarHost(CWnd* wnd, const CWndState& s) {
    if (!dynamic_cast<CControlBar*>(wnd)) return nullptr;
    CWndState* parent = FindState(s.parent);
    auto* peer = parent ? dynamic_cast<CQtPeer*>(parent->peer.get()) : nullptr;
    return peer ? qobject_cast<QMainWindow*>(peer->Widget()) : nullptr;
}

} // namespace

QWidget* WidgetOf(HWND hwnd) {
    CWndState* s = FindState(hwnd);
    auto* peer = s ? dynamic_cast<CQtPeer*>(s->peer.get()) : nullptr;
    return peer ? peer->Widget() : nullptr;
}

QWidget* ClientWidgetOf(HWND hwnd) {
    CWndState* s = FindState(hwnd);
    auto* peer = s ? dynamic_cast<CQtPeer*>(s->peer.get()) : nullptr;
    return peer ? peer->Content() : nullptr;
}

CString WidgetClassOf(HWND hwnd) {
    QWidget* widget = WidgetOf(hwnd);
    return widget ? FromQ(QString::fromLatin1(widget->metaObject()->className())) : CString();
}

bool IsDirectChildWidget(HWND child, HWND parent) {
    QWidget* c = WidgetOf(child);
    QWidget* p = WidgetOf(parent);
    return c && p && c->parentWidget() == p;
}

std::unique_ptr<IWndPeer> MakeWidgetPeer(CWnd* wnd, QWidget* widget, WidgetSync sync, WidgetItemRect itemRect) {
    return std::make_unique<CSyncPeer>(wnd, widget, std::move(sync), std::move(itemRect));
}

std::unique_ptr<IWndPeer> CreateQtPeer(CWnd* wnd) {
    CWndState* s = FindState(wnd->m_hWnd);
    if (!s) return nullptr;
    const CString& cls = s->windowClass->name;
    const bool child = (s->style & WS_CHILD) != 0;
    QWidget* parent = ParentWidget(wnd);
    if (child && !parent) return nullptr;
    if (child) {
        if (QMainWindow* host = BarHost(wnd, *s)) {
            auto* bar = new CClientWidget(s->hwnd, host);
            bar->m_background = GetSysColor(COLOR_BTNFACE);
            bar->hide();
            return std::make_unique<CBarPeer>(wnd, bar, nullptr);
        }
        if (auto control = MakeControl(wnd, cls, s->style, parent)) return control;
        if (!s->ncMargins.IsRectNull()) {
            auto* frame = new CClientWidget(s->hwnd, parent, true);
            frame->m_background = GetSysColor(COLOR_WINDOW);
            frame->hide();
            auto* client = new CClientWidget(s->hwnd, frame);
            client->m_background = frame->m_background;
            return std::make_unique<CFramedPeer>(wnd, frame, client, s->ncMargins);
        }
        auto* client = new CClientWidget(s->hwnd, parent);
        client->m_background = GetSysColor(cls == WC_DIALOG ? COLOR_BTNFACE : COLOR_WINDOW);
        client->hide();
        return std::make_unique<CQtPeer>(wnd, client, nullptr);
    }
    const bool dialog = cls == WC_DIALOG;
    Qt::WindowFlags flags = dialog ? Qt::Dialog : (s->exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
    if (s->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
    // A frame of the docking kit is a main window, its bars direct children
    // of it; Qt places none of them (they are no dock widgets), the layer does.
    CTopState* top = nullptr;
    if (dynamic_cast<SECFrameWnd*>(wnd))
        top = new TTopWidget<QMainWindow>(s->hwnd, parent, flags);
    else
        top = new TTopWidget<QWidget>(s->hwnd, parent, flags);
    QWidget* topWidget = top->Self();
    auto* client = new CClientWidget(s->hwnd, topWidget);
    client->m_background = GetSysColor(dialog || cls == WC_FRAME ? COLOR_BTNFACE : COLOR_WINDOW);
    top->m_client = client;
    topWidget->setWindowTitle(ToQ(s->text));
    topWidget->hide();
    // Any top-level window may get a menu bar.
    return std::make_unique<CFramePeer>(wnd, topWidget, client);
}

} // namespace NUi
