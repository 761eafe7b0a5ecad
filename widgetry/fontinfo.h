// CCtlFontInfo: how the system describes a font (face, size in tenths of a
// point, colour, text orientation, anti-aliasing), turned into a font on
// demand through a process-wide pool, and stored as one line of text. An
// empty face is a default description that follows the default
// user-interface font, whose face depends on the user-interface language.
// Sizes become pixels at a fixed 96 pixels per inch.
#pragma once

#include "platform/cstring.h"
#include "platform/ui/gdi.h"

#include <iosfwd>
#include <memory>

class CDC;
class CGKey;
class CWnd;

// A font that shares a font of the pool, which keeps it.
class CCtlFont : public CFont {
public:
    explicit CCtlFont(HFONT shared) { Attach(shared); }
    ~CCtlFont() override { Detach(); }
};

class CCtlFontInfo {
public:
    enum EOrientation { ORIENTATION_0 = 0, ORIENTATION_90 = 900, ORIENTATION_180 = 1800, ORIENTATION_270 = 2700 };

    explicit CCtlFontInfo(const CString& face = L"Arial", unsigned long size = 140, unsigned long color = 0,
                          bool allowAntiAliasing = true);
    CCtlFontInfo(const LOGFONTW& logFont, unsigned long size, unsigned long color);
    CCtlFontInfo(const CCtlFontInfo& other);
    CCtlFontInfo& operator=(const CCtlFontInfo& other);
    ~CCtlFontInfo();

    // The face; for a default description the default user-interface font's.
    CString GetFaceName() const;
    bool IsDefault() const { return m_face.IsEmpty(); }
    unsigned long GetSize() const { return m_size; }
    void SetSize(unsigned long size);
    unsigned long GetColor() const { return m_color; }
    void SetColor(unsigned long color) { m_color = color; }
    EOrientation GetOrientation() const { return m_orientation; }
    void SetOrientation(EOrientation orientation);
    bool GetAllowAntiAliasing() const { return m_allowAntiAliasing; }
    void SetAllowAntiAliasing(bool allow);
    // Face, orientation and anti-aliasing from the record, and the size.
    void SetLogFont(const LOGFONTW& logFont, unsigned long size);

    // The font, made when first asked for; a size of 0 or above 1000 becomes 80 first.
    CFont* GetFont(CDC* dc = nullptr);
    bool GetLogFont(LOGFONTW* logFont, CDC* dc = nullptr);
    // Equal font records, colours, orientations and anti-aliasing.
    bool IsEqual(const CCtlFontInfo& other);

    // The font record's text, a blank and the colour in hexadecimal.
    CString ToString();
    // False for an empty or unreadable text (nothing changes), and when no font results.
    bool FromString(const CString& text);
    // The value "<name>Font".
    void SaveToRegistry(CGKey* key, const CString& name);
    void RestoreFromRegistry(const CGKey& key, const CString& name, const CString& defaultText);

    // Lets the user edit the description in the font dialog (screen fonts
    // that exist, the description's colour preset); false when cancelled.
    static bool DoModalDialog(CCtlFontInfo* description, CWnd* parent, unsigned long flags);
    // The default user-interface face of the user-interface language.
    static CString GetLanguageFont();
    // The default user-interface font; its face, when it has none, is the language font.
    static CCtlFontInfo& GetDefaultUiFont();

private:
    bool IsDefaultUiFont() const;
    void SetFont(HFONT font);

    CString m_face;
    unsigned long m_size;
    unsigned long m_color;
    bool m_allowAntiAliasing;
    EOrientation m_orientation = ORIENTATION_0;
    std::unique_ptr<CCtlFont> m_font;
};

// The text form of a font record: its numbers, then the face in quotes.
std::wostream& operator<<(std::wostream& os, const LOGFONTW& logFont);
// Reads that form; the face is cut to 31 characters. A missing number fails the stream.
std::wistream& operator>>(std::wistream& is, LOGFONTW& logFont);
