// The display commands a viewport hands on: flip, rotate, invert, quality,
// pan, zoom, window/level, reset, the visibility of annotations, calipers,
// shutters and overlays, window/level presets added or removed, and the
// image order of a series. Each acts on one image context (except the sort
// command) and repeats its change on the blended picture where both must
// stay aligned.
#pragma once

#include "paneforge/viewing/sortorder.h"
#include "paneforge/viewing/viewcmd.h"

#include "basecraft/guid.h"
#include "modelcore/windowlevel.h"
#include "pixelvane/displaysettings.h"
#include "pixelvane/orient.h"
#include "pixelvane/transform.h"
#include "platform/cstring.h"

#include <memory>

class CUIViewingMgr;

class CUIViewCmdFlip : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdFlip(bool horizontal, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    bool Flip();
    bool m_horizontal;
};

class CUIViewCmdRotate : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdRotate(bool left, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    bool Rotate(bool left);
    bool m_left;
};

class CUIViewCmdInvert : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdInvert(bool inverted, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    bool m_inverted;
    bool m_saved = false;
};

class CUIViewCmdQuality : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdQuality(EVQuality quality, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    EVQuality m_quality;
    EVQuality m_saved = QUALITY_INTERPOLATION;
};

// Moves the picture by an offset in image pixels.
class CUIViewCmdPanning : public CUIViewContextCmdBase {
public:
    CUIViewCmdPanning(const NVTransform::CSizeImg& delta, bool undoable, bool keep,
                      CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;
    const NVTransform::CSizeImg& GetPanSize() const { return m_delta; }

private:
    void Apply(const NVTransform::CSizeImg& offset);

    NVTransform::CSizeImg m_delta;
    NVTransform::CSizeImg m_saved;
    bool m_keep;
};

class CUIViewCmdZoom : public CUIViewContextCmdBase {
public:
    CUIViewCmdZoom(const CVZoom& zoom, bool undoable, CVImageContext* context = nullptr);
    bool Execute() override;
    bool Undo() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    void Apply(const CVZoom& zoom);

    CVZoom m_zoom;
    CVZoom m_saved{static_cast<CVZoom::EType>(0), 1.0};
};

// Sets a window/level; it cannot be undone and drops the kept command.
class CUIViewCmdWindow : public CUIViewContextCmdBase {
public:
    CUIViewCmdWindow(const CDWindowLevel& level, bool first, CVImageContext* context = nullptr);
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;
    const CDWindowLevel& GetWindowLevel() const { return m_level; }

private:
    CDWindowLevel m_level;
    bool m_first;
};

// Gives the picture back its initial display state.
class CUIViewCmdReset : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdReset(bool clearUndo, CVImageContext* context = nullptr);
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    bool m_clearUndo;
};

class CUIViewCmdShowAnnotCaliper : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdShowAnnotCaliper(bool show, CVImageContext* context = nullptr);
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;

private:
    bool m_show;
    bool m_saved = false;
};

// Names a window/level preset that was added; changes nothing itself.
class CUIViewCmdAddWindowLevel : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdAddWindowLevel(std::unique_ptr<CDWindowLevel> level, CVImageContext* context = nullptr);
    CUIViewCmdAddWindowLevel(const CUIViewCmdAddWindowLevel& other);
    CUIViewCmdAddWindowLevel& operator=(const CUIViewCmdAddWindowLevel& other);
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override;
    const CDWindowLevel* GetWindowLevel() const { return m_level.get(); }

private:
    std::unique_ptr<CDWindowLevel> m_level;
};

// Names a window/level preset that is going away; changes nothing itself.
class CUIViewCmdDeleteWindowLevel : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdDeleteWindowLevel(const CString& name, CVImageContext* context = nullptr)
        : CUIViewContextCmdBase(0, false, context), m_name(name) {}
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override {
        return std::make_unique<CUIViewCmdDeleteWindowLevel>(m_name, context);
    }
    const CString& GetName() const { return m_name; }

private:
    CString m_name;
};

// Gives a series of a study of the viewing manager another image order.
class CUIViewCmdSortSeries : public CUIViewCmdBase {
public:
    CUIViewCmdSortSeries(CUIViewingMgr* manager, const CGUID& studyUID, const CGUID& seriesUID,
                         const CSortOrder& order);
    bool Execute() override;
    bool Undo() override;

private:
    CUIViewingMgr* m_manager;
    CGUID m_studyUID;
    CGUID m_seriesUID;
    CSortOrder m_order;
    CSortOrder m_saved;
};

// Undone by running it again; never spread over a scope.
class CUIContextCmd : public CUIViewContextCmdBase {
public:
    explicit CUIContextCmd(CVImageContext* context = nullptr) : CUIViewContextCmdBase(1, false, context) {}
    bool Undo() override { return Execute(); }
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext*) const override { return nullptr; }
};

// One display switch of the context, set by Execute and never undone. N
// only tells apart the instances that switch values of the same type.
template <class T, int N>
class CUIViewCmdT : public CUIViewContextCmdBase {
public:
    explicit CUIViewCmdT(T value, CVImageContext* context = nullptr)
        : CUIViewContextCmdBase(0, false, context), m_value(value), m_saved(value) {}
    bool Execute() override;
    std::unique_ptr<CUIViewContextCmdBase> Clone(CVImageContext* context) const override {
        auto copy = std::make_unique<CUIViewCmdT>(*this);
        copy->Bind(context);
        return copy;
    }

private:
    T m_value;
    T m_saved;
};

extern template class CUIViewCmdT<NVAnnot::EShutterState, 0>;
extern template class CUIViewCmdT<EVAnnotLevel, 0>;
extern template class CUIViewCmdT<bool, 1>;
extern template class CUIViewCmdT<bool, 2>;
extern template class CUIViewCmdT<bool, 3>;
extern template class CUIViewCmdT<bool, 4>;

using CUIViewCmdShutterState = CUIViewCmdT<NVAnnot::EShutterState, 0>;
using CUIViewCmdAnnotLevel = CUIViewCmdT<EVAnnotLevel, 0>;
using CUIViewCmdShowAnnotLabels = CUIViewCmdT<bool, 1>;
using CUIViewCmdShowAnnotUserInfo = CUIViewCmdT<bool, 2>;
using CUIViewCmdShowImageAnnots = CUIViewCmdT<bool, 3>;
using CUIViewCmdShowOverlays = CUIViewCmdT<bool, 4>;
