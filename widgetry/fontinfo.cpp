#include "widgetry/fontinfo.h"

#include "basecraft/eventlog.h"
#include "basecraft/gkey.h"
#include "basecraft/guserinfo.h"
#include "basecraft/logperfcounter_word.h"
#include "platform/ui/fontdlg.h"
#include "widgetry/monitorsystem.h"

#include <cmath>
#include <cwchar>
#include <map>
#include <sstream>
#include <vector>

namespace {

constexpr BYTE kDefaultCharset = 1;
constexpr int kScreenDpi = 96; // stored heights come from 96-pixel-per-inch screens

struct CPoolEntry {
    int key;
    std::unique_ptr<CFont> font;
};

std::vector<CPoolEntry>& SizedPool() {
    static std::vector<CPoolEntry> pool;
    return pool;
}

std::vector<CPoolEntry>& ExactPool() {
    static std::vector<CPoolEntry> pool;
    return pool;
}

bool SameRecord(const LOGFONTW& a, const LOGFONTW& b, bool withHeight) {
    return (!withHeight || a.lfHeight == b.lfHeight) && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut && a.lfCharSet == b.lfCharSet &&
           a.lfOutPrecision == b.lfOutPrecision && a.lfClipPrecision == b.lfClipPrecision &&
           a.lfQuality == b.lfQuality && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::wcsncmp(a.lfFaceName, b.lfFaceName, LF_FACESIZE) == 0;
}

// The pool's font for a record: with a size, the height is that size in
// tenths of a point; with size 0, the record as it stands.
HFONT PoolFont(const LOGFONTW& record, int size) {
    std::vector<CPoolEntry>& pool = size ? SizedPool() : ExactPool();
    for (const CPoolEntry& entry : pool) {
        LOGFONTW lf;
        if (entry.key == size && entry.font->GetLogFont(&lf) && SameRecord(lf, record, size == 0))
            return entry.font->GetSafeHandle();
    }
    LOGFONTW lf = record;
    if (size) {
        const int tenths = size > 0 ? size : 120;
        lf.lfHeight = -static_cast<LONG>(std::lround(tenths * kScreenDpi / 720.0));
    }
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(&lf)) return nullptr;
    const HFONT handle = font->GetSafeHandle();
    pool.push_back({size, std::move(font)});
    return handle;
}

void CopyFace(LOGFONTW* lf, const CString& face) {
    const std::wstring& text = face.Str();
    const std::size_t n = std::min<std::size_t>(text.size(), LF_FACESIZE - 1);
    std::wmemcpy(lf->lfFaceName, text.data(), n);
    lf->lfFaceName[n] = L'\0';
}

// A multiply-divide that rounds half away from zero.
long MulDivRounded(long value, long multiplier, long divisor) {
    return std::lround(static_cast<double>(value) * multiplier / divisor);
}

} // namespace

CCtlFontInfo::CCtlFontInfo(const CString& face, unsigned long size, unsigned long color, bool allowAntiAliasing)
    : m_face(face), m_size(size), m_color(color), m_allowAntiAliasing(allowAntiAliasing) {}

CCtlFontInfo::CCtlFontInfo(const LOGFONTW& logFont, unsigned long size, unsigned long color)
    : m_size(size), m_color(color), m_allowAntiAliasing(true) {
    SetLogFont(logFont, size);
}

CCtlFontInfo::CCtlFontInfo(const CCtlFontInfo& other)
    : m_face(other.m_face), m_size(other.m_size), m_color(other.m_color),
      m_allowAntiAliasing(other.m_allowAntiAliasing), m_orientation(other.m_orientation) {
    LOGFONTW lf;
    if (other.m_font && other.m_font->GetLogFont(&lf)) {
        lf.lfEscapement = lf.lfOrientation = m_orientation;
        SetFont(PoolFont(lf, 0));
    }
}

CCtlFontInfo& CCtlFontInfo::operator=(const CCtlFontInfo& other) {
    if (this == &other) return *this;
    m_face = other.m_face;
    m_size = other.m_size;
    m_color = other.m_color;
    m_allowAntiAliasing = other.m_allowAntiAliasing;
    m_orientation = other.m_orientation;
    LOGFONTW lf;
    if (other.m_font && other.m_font->GetLogFont(&lf)) {
        lf.lfEscapement = lf.lfOrientation = m_orientation;
        SetFont(PoolFont(lf, 0));
    } else {
        m_font.reset();
    }
    return *this;
}

CCtlFontInfo::~CCtlFontInfo() = default;

void CCtlFontInfo::SetFont(HFONT font) { m_font = font ? std::make_unique<CCtlFont>(font) : nullptr; }

bool CCtlFontInfo::IsDefaultUiFont() const { return this == &GetDefaultUiFont(); }

CString CCtlFontInfo::GetFaceName() const {
    if (!m_face.IsEmpty()) return m_face;
    if (IsDefaultUiFont()) return GetLanguageFont();
    return GetDefaultUiFont().GetFaceName();
}

void CCtlFontInfo::SetSize(unsigned long size) {
    if (size == m_size) return;
    m_size = size;
    LOGFONTW lf;
    if (m_font && m_font->GetLogFont(&lf)) SetFont(PoolFont(lf, static_cast<int>(size)));
}

void CCtlFontInfo::SetOrientation(EOrientation orientation) {
    if (orientation == m_orientation) return;
    m_orientation = orientation;
    LOGFONTW lf;
    if (m_font && m_font->GetLogFont(&lf)) {
        lf.lfEscapement = lf.lfOrientation = orientation;
        SetFont(PoolFont(lf, 0));
    }
}

void CCtlFontInfo::SetAllowAntiAliasing(bool allow) {
    m_allowAntiAliasing = allow;
    m_font.reset();
}

void CCtlFontInfo::SetLogFont(const LOGFONTW& logFont, unsigned long size) {
    m_face = CString(std::wstring(logFont.lfFaceName, wcsnlen(logFont.lfFaceName, LF_FACESIZE)));
    LOGFONTW working = logFont;
    if (m_face.IsEmpty()) CopyFace(&working, GetFaceName()); // the description stays a default one
    m_size = size;
    const LONG esc = logFont.lfEscapement;
    m_orientation = esc == logFont.lfOrientation && (esc == 900 || esc == 1800 || esc == 2700)
                        ? static_cast<EOrientation>(esc)
                        : ORIENTATION_0;
    SetFont(PoolFont(working, static_cast<int>(size)));
    m_allowAntiAliasing = logFont.lfQuality == ANTIALIASED_QUALITY;
}

CFont* CCtlFontInfo::GetFont(CDC*) {
    if (m_font) return m_font.get();
    if (m_size == 0 || m_size > 1000) m_size = 80;
    LOGFONTW lf;
    lf.lfHeight = static_cast<LONG>(m_size);
    lf.lfWeight = 0;
    lf.lfEscapement = lf.lfOrientation = m_orientation;
    lf.lfCharSet = kDefaultCharset;
    lf.lfQuality = m_allowAntiAliasing ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY;
    CopyFace(&lf, GetFaceName());
    SetFont(PoolFont(lf, static_cast<int>(m_size)));
    return m_font.get();
}

bool CCtlFontInfo::GetLogFont(LOGFONTW* logFont, CDC* dc) {
    CFont* font = GetFont(dc);
    return font && font->GetLogFont(logFont) != 0;
}

bool CCtlFontInfo::IsEqual(const CCtlFontInfo& other) {
    CCtlFontInfo& that = const_cast<CCtlFontInfo&>(other);
    LOGFONTW a, b;
    const bool hasA = GetLogFont(&a), hasB = that.GetLogFont(&b);
    if (hasA != hasB) return false;
    if (hasA) {
        std::wostringstream ta, tb;
        ta << a;
        tb << b;
        if (ta.str() != tb.str()) return false;
    }
    return m_color == other.m_color && m_orientation == other.m_orientation &&
           m_allowAntiAliasing == other.m_allowAntiAliasing;
}

CString CCtlFontInfo::ToString() {
    LOGFONTW lf;
    if (!GetLogFont(&lf)) lf = LOGFONTW();
    if (IsDefault() && !IsDefaultUiFont()) lf.lfFaceName[0] = L'\0';
    std::wostringstream os;
    os << lf << L' ' << std::hex << m_color;
    return CString(os.str());
}

bool CCtlFontInfo::FromString(const CString& text) {
    if (text.IsEmpty()) return false;
    std::wistringstream in(text.Str());
    LOGFONTW lf;
    unsigned long color = 0;
    in >> lf;
    if (in) in >> std::hex >> color;
    if (!in) {
        // A text cut short or holding no number where one belongs is not a font.
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12841,
                            NGEventLog::CMessage(L"failed to create font from string: '%1'") << text);
        return false;
    }
    m_color = color;
    m_face = CString(std::wstring(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE)));
    if (m_face.IsEmpty() && IsDefaultUiFont()) return false;
    const long size = -10 * MulDivRounded(lf.lfHeight, 72, kScreenDpi);
    SetLogFont(lf, static_cast<unsigned long>(size));
    if (!m_font) {
        if (NGEventLog::IsBeingLogged(NGEventLog::Error))
            NGEventLog::Log(NGEventLog::Error, 12841,
                            NGEventLog::CMessage(L"failed to create font from string: '%1'") << text);
        return false;
    }
    return true;
}

void CCtlFontInfo::SaveToRegistry(CGKey* key, const CString& name) {
    if (key) key->SetTagCString((name + L"Font").Str().c_str(), ToString());
}

void CCtlFontInfo::RestoreFromRegistry(const CGKey& key, const CString& name, const CString& defaultText) {
    const CString text =
        const_cast<CGKey&>(key).GetTagCString((name + L"Font").Str().c_str(), defaultText, false, true);
    FromString(text);
}

bool CCtlFontInfo::DoModalDialog(CCtlFontInfo* description, CWnd* parent, unsigned long flags) {
    LOGFONTW start;
    if (!description->GetLogFont(&start)) start = LOGFONTW();
    CFontDialog dialog(&start, flags | CF_SCREENFONTS | CF_FORCEFONTEXIST, nullptr, parent);
    dialog.m_cf.rgbColors = description->GetColor();
    if (dialog.DoModal() != IDOK) return false;
    LOGFONTW chosen;
    dialog.GetCurrentFont(&chosen);
    chosen.lfQuality = start.lfQuality; // the dialog does not choose anti-aliasing
    description->SetColor(dialog.GetColor());
    description->SetLogFont(chosen, 0);
    description->SetSize(static_cast<unsigned long>(dialog.GetSize()));
    return true;
}

CString CCtlFontInfo::GetLanguageFont() {
    static const std::map<std::wstring, const wchar_t*> faces = {{L"ko-kr", L"Gulim"},
                                                                 {L"ja-jp", L"MS Mincho"},
                                                                 {L"zh-cn", L"Simsun"},
                                                                 {L"zh-tw", L"MingLiU"},
                                                                 {L"ru-ru", L"Helvetica Cyrillic"}};
    const auto found = faces.find(CGUserInfo::Instance()->GetLanguage().Str());
    return found != faces.end() ? CString(found->second) : CString(L"Arial");
}

CCtlFontInfo& CCtlFontInfo::GetDefaultUiFont() {
    static CCtlFontInfo font(L"Arial", 140, 0, true);
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        CGKey group;
        CString text;
        if (group.OpenVestral(CString(MONITORS_KEY) + L"\\" + GROUP_ID_TAG + L"0", true))
            text = group.GetTagCString(FONT_CONTROLS_TAG, CString());
        if (!font.FromString(text)) font = CCtlFontInfo(CString(), 80, 0, true);
    }
    return font;
}

std::wostream& operator<<(std::wostream& os, const LOGFONTW& lf) {
    os << std::dec << lf.lfHeight << L' ' << lf.lfWidth << L' ' << lf.lfEscapement << L' ' << lf.lfOrientation << L' '
       << lf.lfWeight;
    for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision, lf.lfClipPrecision,
                   lf.lfQuality, lf.lfPitchAndFamily})
        os << L' ' << static_cast<int>(b);
    os << L" \"";
    for (std::size_t i = 0; i < LF_FACESIZE && lf.lfFaceName[i]; ++i) {
        if (lf.lfFaceName[i] == L'"') os << L'\\';
        os << lf.lfFaceName[i];
    }
    return os << L'"';
}

std::wistream& operator>>(std::wistream& is, LOGFONTW& lf) {
    is >> std::dec;
    long numbers[5] = {};
    for (long& n : numbers)
        if (!(is >> n)) return is;
    lf.lfHeight = numbers[0];
    lf.lfWidth = numbers[1];
    lf.lfEscapement = numbers[2];
    lf.lfOrientation = numbers[3];
    lf.lfWeight = numbers[4];
    BYTE* bytes[] = {&lf.lfItalic,       &lf.lfUnderline,     &lf.lfStrikeOut, &lf.lfCharSet,
                     &lf.lfOutPrecision, &lf.lfClipPrecision, &lf.lfQuality,   &lf.lfPitchAndFamily};
    for (BYTE* b : bytes) {
        int n = 0;
        if (!(is >> n)) return is;
        *b = static_cast<BYTE>(n);
    }
    CString face;
    if (!(is >> face)) return is;
    CopyFace(&lf, face);
    return is;
}
