// CAnnotText, CAnnotMarker and CAnnotSpineLabel: annotations that carry free
// text, stored as text objects of a presentation state. A text sits at one
// point and may be turned in quarter turns through its font; a marker adds
// an arrow to the spot it names; a spine label shows the first part of a
// longer stored text and, while hidden, names the image's vertebra.
#pragma once

#include "inkmarks/annotimpl.h"
#include "inkmarks/textbox.h"
#include "pixelvane/orient.h"
#include "tagstream/tag.h"

#include <optional>

class CAnnotText : public CAnnotImpl {
public:
    CAnnotText();
    CAnnotText(const CAnnotText& other);

    ref_ptr<CVAnnot> CreateCopy() override;
    // Inside the text as laid out; a turned text has its corners in reverse
    // order and so holds no point.
    bool IsInTextEditArea(CPoint point) const override;
    // A text object: the box (as it was read while the text stays as read,
    // else laid out on a surface of the orientation, else one pixel at the
    // text's place), its justification, the anchor of a marker, and the
    // private attributes.
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;

    // The screen rectangle of the text at the last drawing, not normalised.
    const CRect& GetTextRect() const { return m_textRect; }

protected:
    CAnnotText(const NVAnnot::INFO& info, CMenuMask menuItems);
    ~CAnnotText() override = default;

    void SetInitialScreenPosImpl(CPoint point, UINT size) override;
    // Upright text as the base draws it; turned text written out with its shadow.
    CRect DrawLabel(CDC* dc, const CString& text, CRect rect, COLORREF colour, UINT format) override;
    CRect GetRectLabel(CDC* dc, const CString& text) override;

    bool IsMarker() const { return GetType() == NVAnnot::TYPE_MARKER; }
    // A point of a text object: exactly two values, in image pixels unless
    // the units say DISPLAY; (0, 0) otherwise.
    static NVTransform::CPointImg ReadPoint(const NDcm::CSet& item, NDcm::CTag tag, NDcm::CTag unitsTag,
                                            const CVDisplayedArea& area);

private:
    // A text object's box as read, and what it was read with.
    struct CReadBox {
        NAnnot::CBoxCorners box;
        CString text;
        NVTransform::CPointImg position;
        NVAnnot::EJustify justify;
        CCtlFontInfo font;
        CVOrient orient;
    };
    // The box read, while text, place, justification, font and the
    // display's orientation are still those it was read with.
    const NAnnot::CBoxCorners* ReadBoxFor(const CVOrient& orient) const;

    CRect m_textRect;
    std::optional<CReadBox> m_readBox;
};

class CAnnotMarker : public CAnnotText {
public:
    CAnnotMarker();
    CAnnotMarker(const CAnnotMarker& other) = default;

    ref_ptr<CVAnnot> CreateCopy() override;

protected:
    ~CAnnotMarker() override = default;
};

class CAnnotSpineLabel : public CAnnotText {
public:
    CAnnotSpineLabel();
    CAnnotSpineLabel(const CAnnotSpineLabel& other) = default;

    // A hidden label names the vertebra of the image it is bound to.
    void SetImageContext(CVImageContext* context) override;
    ref_ptr<CVAnnot> CreateCopy() override;
    // Always the arrow: a spine label is not dragged.
    HICON GetCursor(CPoint point) const override;
    // The text object with the whole stored text.
    void WriteTo(NDcm::CSet* item, const CVOrient& orient, bool resolveModifier) const override;
    bool ReadFrom(const NDcm::CSet& item, const CVDisplayedArea& area) override;

    const CString& GetStoredText() const { return m_storedText; }
    const CString& GetLabel() const { return m_label; }
    bool IsShown() const { return m_shown; }

protected:
    ~CAnnotSpineLabel() override = default;
    // Nothing while hidden.
    CRect DrawImpl() override;

private:
    CString m_storedText;
    CString m_label;
    bool m_shown = false;
};
