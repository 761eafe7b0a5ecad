#include "layoutrules/layout.h"

#include "basecraft/eventlog.h"
#include "layoutrules/language/parser.h"
#include "layoutrules/language/scanner.h"
#include "platform/ui/dc.h"
#include "widgetry/digo.h"
#include "widgetry/monitorsystem.h"

#include <sstream>

CVLayout::CVLayout(CString definition, const CCtlMonitorConfig& config) : m_monitorConfig(config) {
    m_valid = Parse(definition, config);
}

CVLayout::~CVLayout() = default;

bool CVLayout::Parse(const CString& definition, const CCtlMonitorConfig& config) {
    if (definition.IsEmpty()) {
        m_root = std::make_unique<CVLayoutDef>(config);
        return true;
    }
    CVLayoutScanner scanner(definition);
    CVLayoutParseContext context;
    const int result = ParseLayoutDefinition(context, scanner);
    if (result != 0) {
        m_lastParseError = context.error;
        if (!m_lastParseError.IsEmpty())
            NGEventLog::LogIf(NGEventLog::Error, 10722,
                              NGEventLog::CMessage(L"Parsing layout definition '%1' failed:%2%3. ")
                                  << context.name << L"\r\n" << m_lastParseError);
        m_lastScanError = scanner.GetError();
        if (!m_lastScanError.IsEmpty())
            NGEventLog::LogIf(NGEventLog::Error, 10723,
                              NGEventLog::CMessage(L"Scanning layout definition '%1' failed:%2%3. ")
                                  << context.name << L"\r\n" << m_lastScanError);
        NGEventLog::LogIf(NGEventLog::Error, 10724,
                          NGEventLog::CMessage(L"Layout Definition: %1%2%3") << L"\r\n" << definition << L"\r\n");
        m_root = std::make_unique<CVLayoutDef>(config);
        m_root->SetName(context.name);
        return false;
    }
    m_root = std::move(context.result);
    m_root->UpdateMonitorConfig(config);
    return true;
}

CString CVLayout::GetStrDef(CString indent, bool singleLine) const { return m_root->GetStrDef(indent, singleLine, 255); }

ref_ptr<CVLayout> CVLayout::Clone() const {
    ref_ptr<CVLayout> copy(new CVLayout);
    std::unique_ptr<CVTreeDef> root = m_root->Clone();
    copy->m_root.reset(static_cast<CVLayoutDef*>(root.release()));
    copy->m_monitorConfig = m_monitorConfig;
    copy->m_valid = m_valid;
    copy->m_lastParseError = m_lastParseError;
    copy->m_lastScanError = m_lastScanError;
    return copy;
}

bool CVLayout::Draw(CDC* dc, const CRect& rect, EIndicators indicators, unsigned long rescaleFactor,
                    bool showName) const {
    m_root->Draw(dc, rect, indicators, rescaleFactor);
    if (!showName) return true;
    const COLORREF old = dc->SetTextColor(NCtlDigo::COLOR_BLACK);
    const CString text = L" " + GetName() + L" ";
    const CSize extent = dc->GetTextExtent(text);
    const int w = rect.Width();
    const int h = rect.Height();
    CRect label((w - extent.cx) / 2, (h - extent.cy) / 2, (w + extent.cx) / 2, (h + extent.cy) / 2);
    label.OffsetRect(rect.left, rect.top);
    dc->FillSolidRect(&label, NCtlDigo::COLOR_WHITE);
    dc->TextOut(label.left, label.top, text);
    dc->SetTextColor(old);
    return true;
}

bool CVLayout::Reset() {
    m_root->Reset();
    return true;
}

bool CVLayout::ChangeConfigSeriesAreas(const CSize& grid) { return m_root->ChangeConfigSeriesAreas(grid); }

bool CVLayout::Check(CString* error) const {
    std::wstringstream reasons;
    const bool ok = m_root->Check(&reasons);
    if (error) *error = CString(reasons.str());
    return ok;
}

namespace NLayoutRules {

namespace {

// A thirty-third of the screen area, taken once per process.
CSize DefaultSize() {
    static const CSize size(CCtlMonitorSystem::GetScreenAreaWidth() / 33,
                            CCtlMonitorSystem::GetScreenAreaHeight() / 33);
    return size;
}

} // namespace

void ScaleRect(CRect* rect, const CCtlMonitorGroup& group, const CCtlMonitorConfig& config) {
    if (rect->Width() == 0 || rect->Height() == 0) {
        const CSize size = DefaultSize();
        *rect = CRect(0, 0, size.cx, size.cy);
    }
    if (config.m_rows == 0 || config.m_columns == 0) return;
    const CCtlMonitor* monitor = group.GetMonitor(0);
    if (!monitor) return;
    const CRect& screen = monitor->GetRect();
    // Wide enough that no product overflows.
    const long long c = static_cast<long long>(screen.Width()) * config.m_columns;
    const long long d = static_cast<long long>(screen.Height()) * config.m_rows;
    const long long e = c * rect->Height() - static_cast<long long>(rect->Width()) * d;
    if (e < 0 && d != 0) {
        const int s = static_cast<int>((e / d) / 2);
        rect->left -= s;
        rect->right += s;
    } else if (e > 0 && c != 0) {
        const int s = static_cast<int>((e / c) / 2);
        rect->top += s;
        rect->bottom -= s;
    }
}

} // namespace NLayoutRules
