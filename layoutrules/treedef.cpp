/*
 * Builds, copies, resets and searches the layout tree, whose nodes own their children through
 * unique_ptr. Calls on a grouping node pass down to its children, and series and viewport areas
 * override them to add themselves, compare their own number or check their own info. A reset
 * empties the node and then makes the virtual call to ResetPropertiesAndCriteria, which is also
 * what gives a fresh area its hang info. Constructors that take ready-made children or info skip
 * that reset, since it would discard what they were given.
 */
#include "layoutrules/treedef.h"

#include "basecraft/rg.h"
#include "layoutrules/hanginfo.h"

namespace {

constexpr CRect kAreaBorder(1, 1, 1, 1);

} // namespace

// Grouping nodes.

CVTreeDef::CVTreeDef(const CCtlMonitorConfig& config, const CRect& border)
    : m_border(border), m_monitorConfig(config) {
    // While this constructor runs, virtual calls stop at CVTreeDef, so the reset cannot reach a
    // derived class's fields. Derived constructors that need a reset therefore run one again in
    // their own body.
    CVTreeDef::Reset();
}

CVTreeDef::CVTreeDef(const CCtlMonitorConfig& config, bool splitHorizontal, CList* children, const CRect& border)
    : m_splitHorizontal(splitHorizontal), m_border(border), m_monitorConfig(config) {
    // The swap leaves the caller's list empty, so each child keeps a single owner.
    if (children) m_children.swap(*children);
}

CVTreeDef::CVTreeDef(const CVTreeDef& other) { CopyFrom(other); }

CVTreeDef& CVTreeDef::operator=(const CVTreeDef& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

void CVTreeDef::CopyFrom(const CVTreeDef& other) {
    m_splitHorizontal = other.m_splitHorizontal;
    m_border = other.m_border;
    m_monitorConfig = other.m_monitorConfig;
    // The clones are complete before the swap, and the old children die with the local list at the
    // end. Assigning from a node below this one therefore still reads live children. Clone is
    // virtual, so each copy keeps its area type.
    CList children;
    for (const auto& child : other.m_children) children.push_back(child->Clone());
    m_children.swap(children);
}

CVTreeDef::~CVTreeDef() = default;

std::unique_ptr<CVTreeDef> CVTreeDef::Clone() const { return std::make_unique<CVTreeDef>(*this); }

void CVTreeDef::Reset() {
    m_children.clear();
    m_splitHorizontal = true;
    // Virtual: on a finished layout or area this also clears the modes or renews the hang info of
    // the node itself.
    ResetPropertiesAndCriteria();
}

void CVTreeDef::ResetPropertiesAndCriteria() {
    for (const auto& child : m_children) child->ResetPropertiesAndCriteria();
}

void CVTreeDef::GetSeriesAreaDef(RG<const CVSeriesAreaDef*>* areas) const {
    for (const auto& child : m_children) child->GetSeriesAreaDef(areas);
}

void CVTreeDef::GetViewportDef(RG<const CVViewportAreaDef*>* areas) const {
    for (const auto& child : m_children) child->GetViewportDef(areas);
}

void CVTreeDef::GetSeriesAreaDef(RG<CVSeriesAreaDef*>* areas) {
    RG<const CVSeriesAreaDef*> found;
    // The const collector is the virtual one, so a node type overrides just that and this overload
    // follows.
    static_cast<const CVTreeDef*>(this)->GetSeriesAreaDef(&found);
    // The tree is ours to change: the areas were found through a non-const node.
    for (const CVSeriesAreaDef* area : found) areas->Add(const_cast<CVSeriesAreaDef*>(area));
}

void CVTreeDef::GetViewportDef(RG<CVViewportAreaDef*>* areas) {
    RG<const CVViewportAreaDef*> found;
    static_cast<const CVTreeDef*>(this)->GetViewportDef(&found);
    for (const CVViewportAreaDef* area : found) areas->Add(const_cast<CVViewportAreaDef*>(area));
}

bool CVTreeDef::Check(std::wstringstream* errors) const {
    bool ok = true;
    // The child's check stands left of &&, so it runs even when ok is already false. With the
    // operands swapped, a failure in the first child would keep the second child's reasons out of
    // the stream.
    for (const auto& child : m_children) ok = child->Check(errors) && ok;
    return ok;
}

CVTreeDef* CVTreeDef::FindTreeDef(int referenceNumber, bool seriesAreas) {
    for (const auto& child : m_children)
        if (CVTreeDef* found = child->FindTreeDef(referenceNumber, seriesAreas)) return found;
    return nullptr;
}

// Grouping nodes and the root have no hang info, so callers must expect null.
CVHangInfo* CVTreeDef::GetHangInfo() { return nullptr; }

void CVTreeDef::SetChild(CVTreeDef* child) {
    // Deletes the previous children, so the new child must not be one of them or lie below one.
    m_children.clear();
    m_splitHorizontal = true;
    m_children.emplace_back(child);
}

void CVTreeDef::AddChild(CVTreeDef* child) { m_children.emplace_back(child); }

void CVTreeDef::ReplaceTreeDef(CVTreeDef* old, CVTreeDef* replacement) {
    // Owned from the start: if the search never moves it out, it is deleted on return.
    std::unique_ptr<CVTreeDef> owned(replacement);
    ReplaceTreeDefImpl(old, &owned);
}

bool CVTreeDef::ReplaceTreeDefImpl(CVTreeDef* old, std::unique_ptr<CVTreeDef>* replacement) {
    for (auto& child : m_children) {
        if (child.get() == old) {
            // The assignment deletes the old node and its subtree, so the caller's pointer to it
            // dangles from here on. This node itself is never compared, so a root cannot be
            // replaced through its own call.
            child = std::move(*replacement);
            return true;
        }
        if (child->ReplaceTreeDefImpl(old, replacement)) return true;
    }
    return false;
}

// The root.

CVLayoutDef::CVLayoutDef(const CCtlMonitorConfig& config) : CVTreeDef(config, CRect(0, 0, 0, 0)) {
    CVLayoutDef::Reset();
}

CVLayoutDef::CVLayoutDef(const CCtlMonitorConfig& config, bool splitHorizontal, CList* children, const CString& name,
                         EScope scope, ETriState keyImagesOnly, ETriState showTooltabs, ETriState showPictorial,
                         ETriState showSelector, ETriState showReports)
    : CVTreeDef(config, splitHorizontal, children, CRect(0, 0, 0, 0)), m_name(name), m_modeScopeViewing(scope),
      m_modeKeyImagesOnly(keyImagesOnly), m_modeShowTooltabs(showTooltabs), m_modeShowPictorial(showPictorial),
      m_modeShowSelector(showSelector), m_modeShowReports(showReports) {}

CVLayoutDef::~CVLayoutDef() = default;

std::unique_ptr<CVTreeDef> CVLayoutDef::Clone() const { return std::make_unique<CVLayoutDef>(*this); }

void CVLayoutDef::Reset() {
    // Clears the modes too, through the virtual call, but the name survives a reset.
    CVTreeDef::Reset();
    SetChild(new CVSeriesAreaDef(0, GetMonitorConfig()));
}

void CVLayoutDef::ResetPropertiesAndCriteria() {
    CVTreeDef::ResetPropertiesAndCriteria();
    m_modeScopeViewing = SCOPE_NOT_GIVEN;
    m_modeKeyImagesOnly = TRI_NOT_GIVEN;
    m_modeShowTooltabs = TRI_NOT_GIVEN;
    m_modeShowPictorial = TRI_NOT_GIVEN;
    m_modeShowSelector = TRI_NOT_GIVEN;
    m_modeShowReports = TRI_NOT_GIVEN;
}

// Series areas.

CVSeriesAreaDef::CVSeriesAreaDef(int number, const CCtlMonitorConfig& config)
    : CVTreeDef(config, kAreaBorder), m_number(number) {
    CVSeriesAreaDef::Reset();
}

// The info must not be null: copying, searching by number and the accessors dereference it
// untested.
CVSeriesAreaDef::CVSeriesAreaDef(int number, bool splitHorizontal, CVHangSeriesInfo* info, CList* children,
                                 const CCtlMonitorConfig& config)
    : CVTreeDef(config, splitHorizontal, children, kAreaBorder), m_hangSeriesInfo(info), m_number(number) {}

CVSeriesAreaDef::CVSeriesAreaDef(const CVSeriesAreaDef& other)
    : CVTreeDef(other), m_hangSeriesInfo(std::make_unique<CVHangSeriesInfo>(*other.m_hangSeriesInfo)),
      m_number(other.m_number) {}

CVSeriesAreaDef::~CVSeriesAreaDef() = default;

std::unique_ptr<CVTreeDef> CVSeriesAreaDef::Clone() const { return std::make_unique<CVSeriesAreaDef>(*this); }

void CVSeriesAreaDef::Reset() {
    CVTreeDef::Reset();
    AddChild(new CVViewportAreaDef(CCtlMonitorConfig{1, 1}));
    const CCtlMonitorConfig& config = GetMonitorConfig();
    // CSize takes the columns first: 2 rows by 3 columns asks for CSize(3, 2).
    if (config.m_rows != 1 || config.m_columns != 1) SplitChild(0, CSize(config.m_columns, config.m_rows));
}

void CVSeriesAreaDef::ResetPropertiesAndCriteria() {
    CVTreeDef::ResetPropertiesAndCriteria();
    // A new object replaces the old one, so pointers and references obtained earlier from
    // GetHangInfo or GetHangSeriesInfo become invalid.
    m_hangSeriesInfo = std::make_unique<CVHangSeriesInfo>();
}

// The walk ends here; nothing below a series area is collected as another one.
void CVSeriesAreaDef::GetSeriesAreaDef(RG<const CVSeriesAreaDef*>* areas) const { areas->Add(this); }

CVTreeDef* CVSeriesAreaDef::FindTreeDef(int referenceNumber, bool seriesAreas) {
    if (!seriesAreas) return CVTreeDef::FindTreeDef(referenceNumber, seriesAreas);
    // Compares the reference number held in the hang info, not m_number, and does not look further
    // down.
    return referenceNumber == m_hangSeriesInfo->GetRefAreaBase() ? this : nullptr;
}

CVHangInfo* CVSeriesAreaDef::GetHangInfo() { return m_hangSeriesInfo.get(); }

// Viewport areas.

CVViewportAreaDef::CVViewportAreaDef(const CCtlMonitorConfig& config) : CVTreeDef(config, kAreaBorder) {
    // The dynamic type is already CVViewportAreaDef here, so the virtual call inside this reset
    // creates the hang info. Without it the pointer would stay null, and Check would dereference
    // it.
    CVTreeDef::Reset();
}

CVViewportAreaDef::CVViewportAreaDef(int number, CVHangViewportInfo* info, const CCtlMonitorConfig& config)
    : CVTreeDef(config, true, nullptr, kAreaBorder), m_hangViewportInfo(info), m_number(number) {}

CVViewportAreaDef::CVViewportAreaDef(const CVViewportAreaDef& other)
    : CVTreeDef(other), m_hangViewportInfo(std::make_unique<CVHangViewportInfo>(*other.m_hangViewportInfo)),
      m_number(other.m_number) {}

CVViewportAreaDef::~CVViewportAreaDef() = default;

std::unique_ptr<CVTreeDef> CVViewportAreaDef::Clone() const { return std::make_unique<CVViewportAreaDef>(*this); }

void CVViewportAreaDef::ResetPropertiesAndCriteria() {
    CVTreeDef::ResetPropertiesAndCriteria();
    m_hangViewportInfo = std::make_unique<CVHangViewportInfo>();
}

void CVViewportAreaDef::GetViewportDef(RG<const CVViewportAreaDef*>* areas) const { areas->Add(this); }

bool CVViewportAreaDef::Check(std::wstringstream* errors) const { return m_hangViewportInfo->Check(errors); }

CVHangInfo* CVViewportAreaDef::GetHangInfo() { return m_hangViewportInfo.get(); }

const CVHangViewportInfo& CVViewportAreaDef::GetHangViewportInfo() const { return *m_hangViewportInfo; }
