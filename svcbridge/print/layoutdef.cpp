#include "svcbridge/print/layoutdef.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

// The shared representation. Its count is atomic because every default
// handle, on any thread, shares the one of _layoutEmpty.
struct CSLayoutDef::CData {
    CString name;
    CString definition;
    std::unique_ptr<CTree> tree;
    // The text never changes, so a failed parse would fail again: it is
    // remembered instead, since it can cost up to kMaxCells cells each time.
    // Atomic for the shared empty layout.
    std::atomic<bool> failed{false};
    std::atomic<int> references{1};
};

namespace {

using CTree = CSLayoutDef::CTree;
using CCell = CSLayoutDef::CCell;

struct SToken {
    enum EKind { End, Error, String, Integer, Real, Char } kind = End;
    wchar_t ch = 0;
    std::wstring text;
    int integer = 0;
    double real = 0;
};

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Reads a text token by token and builds the cells of its body, within
// the depth and cell limits.
class CParser {
public:
    explicit CParser(const std::wstring& text) : m_text(text) {}

    SToken Next() {
        while (m_at < m_text.size() && IsSpace(m_text[m_at])) ++m_at;
        SToken token;
        if (m_at >= m_text.size()) return token;
        const wchar_t c = m_text[m_at];
        if (c == L'"') {
            // Up to the next quotation mark that no backslash escapes; nothing is unescaped.
            for (std::size_t j = m_at + 1; j < m_text.size(); ++j)
                if (m_text[j] == L'"' && m_text[j - 1] != L'\\') {
                    token.kind = SToken::String;
                    token.text = m_text.substr(m_at + 1, j - m_at - 1);
                    m_at = j + 1;
                    return token;
                }
            token.kind = SToken::Error;
            m_at = m_text.size();
            return token;
        }
        if (IsDigit(c)) {
            std::string digits;
            bool stop = false;
            while (m_at < m_text.size() && (IsDigit(m_text[m_at]) || (m_text[m_at] == L'.' && !stop))) {
                if (m_text[m_at] == L'.') stop = true;
                digits += static_cast<char>(m_text[m_at++]);
            }
            const char* end = digits.data() + digits.size();
            // A number out of the range of its type fails the parse.
            const auto read = stop ? std::from_chars(digits.data(), end, token.real)
                                   : std::from_chars(digits.data(), end, token.integer);
            token.kind = read.ec != std::errc() || read.ptr != end ? SToken::Error
                         : stop                                    ? SToken::Real
                                                                   : SToken::Integer;
            return token;
        }
        token.kind = SToken::Char;
        token.ch = c;
        ++m_at;
        return token;
    }
    SToken Peek() {
        const std::size_t at = m_at;
        SToken token = Next();
        m_at = at;
        return token;
    }
    bool Expect(wchar_t c) {
        const SToken token = Next();
        return token.kind == SToken::Char && token.ch == c;
    }
    static bool IsChar(const SToken& token, wchar_t c) { return token.kind == SToken::Char && token.ch == c; }

    // The header; the name is handed out as soon as it is read.
    bool Header(CString* name) {
        if (!Expect(L'{')) return false;
        const SToken token = Next();
        if (token.kind != SToken::String) return false;
        *name = CString(token.text);
        return Expect(L'}');
    }

    // The body that follows, at a nesting depth (the root's body is 0).
    bool Body(CTree* list, int depth) {
        const SToken token = Peek();
        if (IsChar(token, L'(')) {
            do {
                if (!Rectangle(list, depth)) return false;
            } while (IsChar(Peek(), L'('));
            return true;
        }
        if (IsChar(token, L'[')) {
            auto cell = std::make_unique<CCell>(0, 0, 1, 1);
            if (!Claim(1) || !Bracketed(&cell->m_tree, depth)) return false;
            list->Add(std::move(cell));
            return true;
        }
        if (token.kind == SToken::Integer) return Grid(list, depth);
        return IsChar(token, L']') || token.kind == SToken::End;
    }

private:
    // "[", a body one level deeper, "]".
    bool Bracketed(std::unique_ptr<CTree>* tree, int depth) {
        if (!Expect(L'[') || depth + 1 > CSLayoutDef::kMaxDepth) return false;
        *tree = std::make_unique<CTree>();
        return Body(tree->get(), depth + 1) && Expect(L']');
    }
    bool Claim(long long cells) {
        if (cells > CSLayoutDef::kMaxCells - m_cells) return false;
        m_cells += cells;
        return true;
    }
    bool Number(double* value) {
        const SToken token = Next();
        if (token.kind == SToken::Integer) {
            *value = token.integer;
            return true;
        }
        *value = token.real;
        return token.kind == SToken::Real;
    }
    bool Point(double* x, double* y) {
        return Expect(L'(') && Number(x) && Expect(L',') && Number(y) && Expect(L')');
    }
    bool Rectangle(CTree* list, int depth) {
        double left, top, right, bottom;
        if (!Point(&left, &top) || !Expect(L'-') || !Point(&right, &bottom)) return false;
        if (!(right >= left && bottom >= top) || !Claim(1)) return false;
        auto cell = std::make_unique<CCell>(left, top, right, bottom);
        if (IsChar(Peek(), L'[') && !Bracketed(&cell->m_tree, depth)) return false;
        list->Add(std::move(cell));
        return true;
    }
    bool Grid(CTree* list, int depth) {
        const SToken rows = Next();
        if (!Expect(L',')) return false;
        const SToken columns = Next();
        if (rows.kind != SToken::Integer || columns.kind != SToken::Integer || rows.integer < 1 || rows.integer > 99 ||
            columns.integer < 1 || columns.integer > 99)
            return false;
        std::unique_ptr<CTree> pattern;
        if (IsChar(Peek(), L'[') && !Bracketed(&pattern, depth)) return false;
        // Every cell gets its own copy of the template; the template itself goes.
        const long long count = static_cast<long long>(rows.integer) * columns.integer;
        const long long copied = pattern ? pattern->CountCells() : 0;
        m_cells -= copied;
        if (!Claim(count * (1 + copied))) return false;
        for (int r = 0; r < rows.integer; ++r)
            for (int c = 0; c < columns.integer; ++c) {
                auto cell = std::make_unique<CCell>(double(c) / columns.integer, double(r) / rows.integer,
                                                    double(c + 1) / columns.integer, double(r + 1) / rows.integer);
                if (pattern) cell->m_tree = std::make_unique<CTree>(*pattern);
                list->Add(std::move(cell));
            }
        return true;
    }

    const std::wstring& m_text;
    std::size_t m_at = 0;
    long long m_cells = 0;
};

// floor(edge + 0.5), held to the range of an int (edges reach as far as the
// fractions of the text take them).
int Round(double edge) {
    const double rounded = std::floor(edge + 0.5);
    if (std::isnan(rounded)) return 0;
    if (rounded <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (rounded >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(rounded);
}

// depth -1: no limit.
void Lay(const CTree& list, double lx, double ty, double rx, double by, int depth, RG<CRect>* rects) {
    for (int i = 0; i < list.GetSize(); ++i) {
        const CCell& cell = *list.GetAt(i);
        const double l = lx + (rx - lx) * cell.m_left, t = ty + (by - ty) * cell.m_top;
        const double r = lx + (rx - lx) * cell.m_right, b = ty + (by - ty) * cell.m_bottom;
        if (cell.m_tree && depth != 0)
            Lay(*cell.m_tree, l, t, r, b, depth < 0 ? -1 : depth - 1, rects);
        else
            rects->Add(CRect(Round(l), Round(t), Round(r), Round(b)));
    }
}

// The sub-tree of cell i of the list; null when there is none.
const CTree* SubTree(const CTree* list, int i) {
    if (!list || i < 0 || i >= list->GetSize()) return nullptr;
    return list->GetAt(i)->m_tree.get();
}

} // namespace

CSLayoutDef::CTree::CTree(const CTree& other) {
    for (const auto& cell : other.m_cells) {
        auto copy = std::make_unique<CCell>(cell->m_left, cell->m_top, cell->m_right, cell->m_bottom);
        if (cell->m_tree) copy->m_tree = std::make_unique<CTree>(*cell->m_tree);
        m_cells.push_back(std::move(copy));
    }
}

int CSLayoutDef::CTree::CountLeaves() const {
    int leaves = 0;
    for (const auto& cell : m_cells) leaves += cell->m_tree ? cell->m_tree->CountLeaves() : 1;
    return leaves;
}

long long CSLayoutDef::CTree::CountCells() const {
    long long cells = 0;
    for (const auto& cell : m_cells) cells += 1 + (cell->m_tree ? cell->m_tree->CountCells() : 0);
    return cells;
}

const CSLayoutDef CSLayoutDef::_layoutEmpty{CString()};

CSLayoutDef::CSLayoutDef(const CSLayoutDef& other) : m_data(other.m_data) {
    m_data->references.fetch_add(1, std::memory_order_relaxed);
}

CSLayoutDef::CSLayoutDef(CString definition) : m_data(new CData) { m_data->definition = std::move(definition); }

CSLayoutDef::CSLayoutDef(CString name, CString definition) : m_data(new CData) {
    const int first = definition.Find(L'"');
    const int second = first < 0 ? -1 : definition.Find(L'"', first + 1);
    if (second >= 0)
        m_data->definition = definition.Left(first + 1) + name + definition.Mid(second);
    else
        m_data->definition = CString(L"{ \"") + name + L"\" } " + definition;
}

CSLayoutDef::~CSLayoutDef() { Release(); }

void CSLayoutDef::Release() {
    if (m_data->references.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete m_data;
    m_data = nullptr;
}

CSLayoutDef& CSLayoutDef::operator=(const CSLayoutDef& other) {
    if (this != &other) {
        other.m_data->references.fetch_add(1, std::memory_order_relaxed);
        Release();
        m_data = other.m_data;
    }
    return *this;
}

CSLayoutDef& CSLayoutDef::operator=(CString definition) {
    CData* fresh = new CData;
    fresh->definition = std::move(definition);
    Release();
    m_data = fresh;
    return *this;
}

int CSLayoutDef::IsEmpty() const { return m_data->name.IsEmpty() ? 1 : 0; }
CString CSLayoutDef::GetName() const { return m_data->name; }
CString CSLayoutDef::GetDefinition() const { return m_data->definition; }
bool CSLayoutDef::operator==(const CSLayoutDef& other) const { return m_data->name == other.m_data->name; }

int CSLayoutDef::Parse() const {
    if (m_data->tree) return 1;
    if (m_data->failed.load(std::memory_order_relaxed)) return 0;
    // Built aside and kept only whole: a failed parse writes nothing but the
    // name it read, so the shared empty layout is never written.
    CParser parser(m_data->definition.Str());
    auto root = std::make_unique<CTree>();
    CString name;
    const bool header = parser.Header(&name);
    if (!name.IsEmpty() || header) m_data->name = name;
    if (!header || !parser.Body(root.get(), 0)) {
        m_data->failed.store(true, std::memory_order_relaxed);
        return 0;
    }
    m_data->tree = std::move(root);
    return 1;
}

CSLayoutDef::CTree* CSLayoutDef::GetParsedTree() const { return Parse() ? m_data->tree.get() : nullptr; }

int CSLayoutDef::GetTotalSize() const {
    const CTree* tree = GetParsedTree();
    return tree ? tree->CountLeaves() : -1;
}

int CSLayoutDef::GetSize(int index, int subIndex) const {
    const CTree* tree = GetParsedTree();
    if (!tree) return -1;
    if (index == -1) return tree->GetSize();
    const CTree* sub = SubTree(tree, index);
    if (!sub) return -1;
    if (subIndex == -1) return sub->GetSize();
    const CTree* leaves = SubTree(sub, subIndex);
    return leaves ? leaves->CountLeaves() : -1;
}

void CSLayoutDef::GetRect(RG<CRect>* rects, const CRect& area, int index, int subIndex) const {
    rects->RemoveAll();
    const CTree* list = GetParsedTree();
    int depth = 1;
    if (index != -1) {
        list = SubTree(list, index);
        if (subIndex != -1) {
            list = SubTree(list, subIndex);
            depth = -1;
        }
    }
    if (list) Lay(*list, area.left, area.top, area.right, area.bottom, depth, rects);
}
