/*
 * Binds the annotation card's buttons and keeps them in step with the shown image. They sit in one
 * array parallel to NAnnotation::kControls, so data exchange, sizing and lookup by id share one
 * index. OnInitDialog sets the anchors and the starting level; UpdateFromViewport later copies the
 * image's settings into the check boxes.
 */
#include "toolsuite/cards/lvtabannotation.h"

#include "toolsuite/toolsuiteids.h"

#include "paneforge/viewing/viewport.h"
#include "pixelvane/imagecontext.h"
#include "platform/ui/dialog.h"

namespace {

namespace NAnnotation = NToolSuiteIds::NAnnotationCard;

static_assert(std::size(NAnnotation::kControls) == 22);

// How each control follows the card's width, in the order of NAnnotation::kControls:
// frames and check boxes stretch, the creation buttons share two columns.
struct SAnchor {
    // {0, 50} is the left column, {50, 100} the right one, {0, 100} the full width, and {0, 0}
    // doesn't follow the width.
    int left;
    int right;
};
constexpr SAnchor kAnnotationAnchors[] = {{0, 100}, {0, 50}, {50, 100}, {0, 100}, {0, 50},  {50, 100}, {0, 50},  {50, 100},
                                {0, 50},  {0, 100}, {0, 50},  {50, 100}, {0, 50}, {50, 100}, {0, 100}, {0, 0},
                                {0, 0},   {0, 0},   {0, 100}, {0, 100}, {0, 100}, {0, 100}};
// OnInitDialog reads both tables with the same index, so a missing row would shift or overrun the
// anchors.
static_assert(std::size(kAnnotationAnchors) == std::size(NAnnotation::kControls));

} // namespace

CLVTabAnnotation::CLVTabAnnotation() = default;

CLVTabAnnotation::~CLVTabAnnotation() = default;

bool CLVTabAnnotation::Create(CLVTabCtrl* tabCtrl) {
    return CreateImpl(tabCtrl, NToolSuiteIds::kTemplateAnnotationCard, NToolSuiteIds::kTabAnnotationCard);
}

// Null for an id outside kControls. The callers here use the result unchecked, so their ids must
// be in that table.
CUIControl<CButton>* CLVTabAnnotation::Control(unsigned id) {
    for (std::size_t i = 0; i < m_controls.size(); ++i)
        if (NAnnotation::kControls[i] == id) return &m_controls[i];
    return nullptr;
}

void CLVTabAnnotation::DoDataExchange(CDataExchange* dx) {
    CLVTabCard::DoDataExchange(dx);
    for (std::size_t i = 0; i < m_controls.size(); ++i) DDX_Control(dx, static_cast<int>(NAnnotation::kControls[i]), m_controls[i]);
}

BOOL CLVTabAnnotation::OnInitDialog() {
    CLVTabCard::OnInitDialog();
    for (std::size_t i = 0; i < m_controls.size(); ++i) m_controls[i].InitSizing(kAnnotationAnchors[i].left, 0, kAnnotationAnchors[i].right, 0);
    Control(NAnnotation::kLevelNone)->SetCheck(1);
    return TRUE;
}

void CLVTabAnnotation::UpdateFromViewport(CUIViewport* viewport) {
    // A running cine would refresh the card at every frame.
    if (!viewport || !viewport->IsStatic()) return;
    // Without an image the boxes keep their last state, and just the command update below runs.
    if (const CVImageContext* context = viewport->GetImageContext()) {
        const bool annotations = context->GetShowImageAnnots();
        CUIControl<CButton>* labels = Control(NAnnotation::kShowLabels);
        CUIControl<CButton>* userInfo = Control(NAnnotation::kShowUserInfo);
        Control(NAnnotation::kShowImage)->SetCheck(annotations ? 1 : 0);
        // Labels and user info depend on the annotations being shown. When those are off, both are
        // greyed but still show their own setting.
        if (labels->m_hWnd) labels->EnableWindow(annotations);
        if (userInfo->m_hWnd) userInfo->EnableWindow(annotations);
        labels->SetCheck(context->GetShowAnnotLabels() ? 1 : 0);
        userInfo->SetCheck(context->GetShowAnnotUserInfo() ? 1 : 0);
    }
    // The viewport answers for the state of the buttons. FALSE leaves those without a handler
    // enabled.
    UpdateDialogControls(viewport, FALSE);
}
