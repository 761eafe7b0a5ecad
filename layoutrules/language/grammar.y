/* The grammar of the layout-definition language and what each rule builds.
 * Bison makes a pure LALR(1) parser of it; the tables must come out without
 * conflicts. A rule that finds something missing sets the context's error
 * text and aborts. Bison does not free the values of the rule whose action
 * aborts, so such actions free them; %destructor frees everything else left
 * on the stack or in the look-ahead. */

%require "3.8"
%define api.pure full
%define api.prefix {layout}
%define api.value.type {CVLayoutValue}
%parse-param {CVLayoutParseContext& context} {CVLayoutScanner& scanner}
%lex-param {CVLayoutScanner& scanner}

%code requires {
#include "layoutrules/language/value.h"
class CVLayoutParseContext;
class CVLayoutScanner;
}

%code {
#include "basecraft/eventlog.h"
#include "basecraft/rg.h"
#include "layoutrules/hangcriteria.h"
#include "layoutrules/hanginfo.h"
#include "layoutrules/language/parser.h"
#include "layoutrules/language/scanner.h"
#include "layoutrules/properties.h"

#include <cstring>
#include <string>

// The stack starts with room for 200 states and doubles up to 10,000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace {

int layoutlex(CVLayoutValue* value, CVLayoutScanner& scanner) { return scanner.NextToken(value); }

void layouterror(CVLayoutParseContext&, CVLayoutScanner&, const char* message) {
    ReportParseMessage(std::strcmp(message, "memory exhausted") == 0 ? "parser stack overflow" : "parse error");
}

// The tree is built without monitors; the layout hands its configuration
// down once the whole text has been read.
const CCtlMonitorConfig kNoMonitors{0, 0};

bool CheckAreaSplitter(const AreaSplitterValue* splitter, const CVLayoutNodeList* children,
                       CVLayoutParseContext& context) {
    if (!splitter || !children || splitter->count == static_cast<int>(children->size())) return true;
    context.error = L"Inconsistency between area splitter (" + CString(std::to_wstring(splitter->count)) +
                    L") and number of area children (" + CString(std::to_wstring(children->size())) + L").";
    ReportParseMessage("combi error");
    return false;
}

// A viewport's criteria and time order count only with a pin or cine, and a
// pin needs one of them.
bool CheckViewportHangInfo(const CVViewportProperties* properties, const CVLayoutCriteriaList* criteria,
                           int timeOrder, CVLayoutParseContext& context) {
    if (!properties || !criteria) return true;
    const bool pinned = properties->GetPropPin(nullptr);
    const bool none = criteria->empty() && timeOrder == TIME_ORDER_NONE;
    if (pinned && none) {
        context.error = L"Specify at least one hang criteria for the pinned viewport.";
        ReportParseMessage("combi error");
        return false;
    }
    if (none || pinned || properties->GetPropCine(nullptr, nullptr, nullptr)) return true;
    context.error = L"Add pin or cine for the specified hang criteria, or remove the hang criteria.";
    ReportParseMessage("combi error");
    return false;
}

CVSeriesProperties* NewSeriesProperties(WindowPropertyValue* window, ZoomPropertyValue* zoom, int annotation,
                                        CString* orientation, CString* plugIn) {
    auto* properties = new CVSeriesProperties;
    if (window) {
        const CString kind = window->kind;
        if (kind == L"FullRange")
            properties->SetPropWindow(CDWindowLevel(WT_FULL_RANGE));
        else if (kind == L"Auto")
            properties->SetPropWindow(CDWindowLevel(WT_AUTO));
        else
            properties->SetPropWindow(CDWindowLevel(CDMinMaxPrime::FromCW(window->centre, window->width),
                                                    static_cast<EDWindowFunction>(window->function), window->slope,
                                                    window->param, WT_DERIVED, kind));
    }
    if (zoom) properties->SetPropZoom(CVZoom(static_cast<CVZoom::EType>(zoom->type), zoom->factor));
    if (annotation >= 0) properties->SetPropAnnotation(static_cast<EVAnnotLevel>(annotation));
    if (orientation) properties->SetPropOrientation(*orientation);
    if (plugIn) properties->SetPlugIn(*plugIn);
    delete window;
    delete zoom;
    delete orientation;
    delete plugIn;
    return properties;
}

CVViewportProperties* NewViewportProperties(CVSeriesProperties* series) {
    auto* properties = new CVViewportProperties(*series);
    delete series;
    return properties;
}

WindowPropertyValue* NewWindow(double centre, double width, int function, double slope, double param) {
    return new WindowPropertyValue{L"SpecifiedValue", centre, width, function, slope, param};
}

void NewLayoutDef(CVLayoutParseContext& context, const CString& name, const AreaSplitterValue& splitter, int scope,
                  int keyImagesOnly, int tooltabs, int pictorial, int selector, int reports,
                  CVLayoutNodeList* children) {
    context.result = std::make_unique<CVLayoutDef>(
        kNoMonitors, splitter.splitHorizontal, children, name, static_cast<EScope>(scope),
        static_cast<ETriState>(keyImagesOnly), static_cast<ETriState>(tooltabs), static_cast<ETriState>(pictorial),
        static_cast<ETriState>(selector), static_cast<ETriState>(reports));
}

CVTreeDef* NewTreeDef(const AreaSplitterValue& splitter, CVLayoutNodeList* children) {
    return new CVTreeDef(kNoMonitors, splitter.splitHorizontal, children, CRect());
}

CVTreeDef* NewSeriesAreaDef(int index, const AreaSplitterValue& splitter, CVHangSeriesInfo* info,
                            CVLayoutNodeList* children) {
    return new CVSeriesAreaDef(index, splitter.splitHorizontal, info, children, kNoMonitors);
}

CVTreeDef* NewViewportAreaDef(int index, CVHangViewportInfo* info) {
    return new CVViewportAreaDef(index, info, kNoMonitors);
}

CVLayoutNodeList* Append(CVLayoutNodeList* list, CVTreeDef* node) {
    if (!list) list = new CVLayoutNodeList;
    list->emplace_back(node);
    return list;
}

} // namespace

#define FAIL(text)                                                                                                     \
    do {                                                                                                               \
        context.error = text;                                                                                          \
        YYABORT;                                                                                                       \
    } while (0)
}

%token <integer> TokenInteger
%token <hex> TokenHex
%token <real> TokenDouble
%token <string> TokenString

%token TOKEN_LAYOUT_BOX_BEGIN TOKEN_LAYOUT_BOX_END TOKEN_SERIES_BOX_BEGIN TOKEN_SERIES_BOX_END
%token TOKEN_VIEWPORT_BOX_BEGIN TOKEN_VIEWPORT_BOX_END TOKEN_BOX_BEGIN TOKEN_BOX_END
%token TOKEN_LAYOUT_NAME TOKEN_SPLIT_NONE TOKEN_SPLIT_HOR TOKEN_SPLIT_VER TOKEN_AREA_INDEX
%token TOKEN_KEY_IMAGES_ONLY_ON TOKEN_KEY_IMAGES_ONLY_OFF TOKEN_SHOW_TOOLTABS TOKEN_HIDE_TOOLTABS
%token TOKEN_SHOW_PICTORIAL TOKEN_HIDE_PICTORIAL TOKEN_SHOW_SELECTOR TOKEN_HIDE_SELECTOR
%token TOKEN_SHOW_REPORTS TOKEN_HIDE_REPORTS
%token TOKEN_HANG_CRITERIA TOKEN_IS_EQUAL_TO TOKEN_IS_NOT_EQUAL_TO TOKEN_CONTAINS TOKEN_CONTAINS_NOT
%token TOKEN_LESS_THAN TOKEN_LARGER_THAN
%token TOKEN_WINDOW_PROPERTY TOKEN_AUTO_RANGE TOKEN_FULL_RANGE TOKEN_USED_RANGE TOKEN_LINEAR TOKEN_VOILUT
%token TOKEN_LOGARITHMIC TOKEN_EXPONENTIAL TOKEN_SIGMOID1 TOKEN_SIGMOID2
%token TOKEN_ZOOM_PROPERTY TOKEN_RELATIVE TOKEN_ABSOLUTE TOKEN_TRUE_SIZE
%token TOKEN_ANNOTATION_PROPERTY TOKEN_ORIENTATION_PROPERTY TOKEN_PLUGIN TOKEN_NONE TOKEN_BASIC TOKEN_FULL
%token TOKEN_PIN_PROPERTY TOKEN_CINE_PROPERTY TOKEN_ON TOKEN_MANUAL TOKEN_DETECT TOKEN_UP TOKEN_DOWN TOKEN_BOUNCE
%token TOKEN_TIME_ORDER TOKEN_MOST_RECENT TOKEN_SECOND_MOST_RECENT TOKEN_THIRD_MOST_RECENT
%token TOKEN_FOURTH_MOST_RECENT TOKEN_FOURTH_LEAST_RECENT TOKEN_THIRD_LEAST_RECENT TOKEN_SECOND_LEAST_RECENT
%token TOKEN_LEAST_RECENT
%token TOKEN_FIRSTLAST_CUTLINE_SETS TOKEN_ALL_CUTLINE_SETS TOKEN_NO_CUTLINE_SETS
%token TOKEN_SCOPE_VIEWPORT TOKEN_SCOPE_ONE_SERIES TOKEN_SCOPE_STUDY TOKEN_SCOPE_ALL
%token TOKEN_SIGMOID_TBR TOKEN_EQUAL_TBR TOKEN_NOT_EQUAL_TBR TOKEN_IN_TBR TOKEN_LESS_THAN_TBR
%token TOKEN_GREATER_THAN_TBR

%type <string> LayoutName PropertyOrientation PlugIn
%type <splitter> AreaSplitter
%type <integer> AreaIndex ModeScopeViewing ModeKeyImagesOnly ModeShowTooltabs ModeShowPictorial
%type <integer> ModeShowSelector ModeShowReports WindowFunction ZoomType PropertyAnnotation AnnotationType
%type <integer> Operator CutlineSetsType CineType CineDirection TimeOrder TimeOrderValue
%type <nodes> SeriesAreaList SAList_NonEmpty ViewportAreaList VAList_NonEmpty
%type <node> SeriesArea ViewportArea
%type <seriesInfo> HangSeriesInfo
%type <viewportInfo> HangViewportInfo
%type <seriesProperties> SeriesProperties
%type <viewportProperties> ViewportProperties
%type <window> PropertyWindow
%type <real> WindowNumber
%type <zoom> PropertyZoom
%type <criteria> HangCriteriaList HCList_NonEmpty
%type <criterion> HangCriteria
%type <hex> DICOMTag
%type <values> DICOMValueList DVList_NonEmpty

%destructor { delete $$; } <string> <splitter> <nodes> <node> <seriesInfo> <viewportInfo>
%destructor { delete $$; } <seriesProperties> <viewportProperties> <window> <zoom> <criteria> <criterion> <values>

%start LDL

%%

LDL : LayoutArea ;

LayoutArea
    : %empty { FAIL(L"Empty layout definition."); }
    | TOKEN_LAYOUT_BOX_BEGIN LayoutName AreaSplitter ModeKeyImagesOnly ModeScopeViewing ModeShowTooltabs
      ModeShowPictorial ModeShowSelector ModeShowReports SeriesAreaList TOKEN_LAYOUT_BOX_END
        {
            std::unique_ptr<CString> name($2);
            std::unique_ptr<AreaSplitterValue> splitter($3);
            std::unique_ptr<CVLayoutNodeList> children($10);
            if (!CheckAreaSplitter(splitter.get(), children.get(), context)) YYABORT;
            NewLayoutDef(context, *name, *splitter, $5, $4, $6, $7, $8, $9, children.get());
        }
    ;

SeriesAreaList
    : %empty { $$ = nullptr; FAIL(L"No series areas specified."); }
    | SAList_NonEmpty { $$ = $1; }
    ;

SAList_NonEmpty
    : SeriesArea { $$ = Append(nullptr, $1); }
    | SAList_NonEmpty SeriesArea { $$ = Append($1, $2); }
    ;

SeriesArea
    : TOKEN_SERIES_BOX_BEGIN AreaIndex AreaSplitter HangSeriesInfo ViewportAreaList TOKEN_SERIES_BOX_END
        {
            std::unique_ptr<AreaSplitterValue> splitter($3);
            std::unique_ptr<CVHangSeriesInfo> info($4);
            std::unique_ptr<CVLayoutNodeList> children($5);
            if (!CheckAreaSplitter(splitter.get(), children.get(), context)) YYABORT;
            $$ = NewSeriesAreaDef($2, *splitter, info.release(), children.get());
        }
    | TOKEN_BOX_BEGIN AreaSplitter SeriesAreaList TOKEN_BOX_END
        {
            std::unique_ptr<AreaSplitterValue> splitter($2);
            std::unique_ptr<CVLayoutNodeList> children($3);
            if (!CheckAreaSplitter(splitter.get(), children.get(), context)) YYABORT;
            $$ = NewTreeDef(*splitter, children.get());
        }
    ;

ViewportAreaList
    : %empty { $$ = nullptr; FAIL(L"No viewport areas specified."); }
    | VAList_NonEmpty { $$ = $1; }
    ;

VAList_NonEmpty
    : ViewportArea { $$ = Append(nullptr, $1); }
    | VAList_NonEmpty ViewportArea { $$ = Append($1, $2); }
    ;

ViewportArea
    : TOKEN_VIEWPORT_BOX_BEGIN AreaIndex HangViewportInfo TOKEN_VIEWPORT_BOX_END { $$ = NewViewportAreaDef($2, $3); }
    | TOKEN_BOX_BEGIN AreaSplitter ViewportAreaList TOKEN_BOX_END
        {
            std::unique_ptr<AreaSplitterValue> splitter($2);
            std::unique_ptr<CVLayoutNodeList> children($3);
            if (!CheckAreaSplitter(splitter.get(), children.get(), context)) YYABORT;
            $$ = NewTreeDef(*splitter, children.get());
        }
    ;

LayoutName
    : %empty { $$ = nullptr; FAIL(L"Could not find layout name."); }
    | TOKEN_LAYOUT_NAME '(' TokenString ')' { $$ = $3; context.name = *$3; }
    ;

AreaSplitter
    : %empty { $$ = nullptr; FAIL(L"Could not find area splitter."); }
    | TOKEN_SPLIT_NONE { $$ = new AreaSplitterValue{true, 1}; }
    | TOKEN_SPLIT_HOR TokenInteger { $$ = new AreaSplitterValue{false, $2}; }
    | TOKEN_SPLIT_VER TokenInteger { $$ = new AreaSplitterValue{true, $2}; }
    ;

AreaIndex
    : %empty { FAIL(L"Could not find area index."); }
    | TOKEN_AREA_INDEX '(' TokenInteger ')' { $$ = $3; }
    ;

ModeScopeViewing
    : %empty { $$ = SCOPE_NOT_GIVEN; }
    | TOKEN_SCOPE_VIEWPORT { $$ = SCOPE_VIEWPORT; }
    | TOKEN_SCOPE_ONE_SERIES { $$ = SCOPE_ONE_SERIES; }
    | TOKEN_SCOPE_STUDY { $$ = SCOPE_STUDY; }
    | TOKEN_SCOPE_ALL { $$ = SCOPE_ALL; }
    ;

ModeKeyImagesOnly
    : %empty { $$ = TRI_NOT_GIVEN; }
    | TOKEN_KEY_IMAGES_ONLY_ON { $$ = TRI_ON; }
    | TOKEN_KEY_IMAGES_ONLY_OFF { $$ = TRI_OFF; }
    ;

ModeShowTooltabs
    : %empty { $$ = TRI_NOT_GIVEN; }
    | TOKEN_SHOW_TOOLTABS { $$ = TRI_ON; }
    | TOKEN_HIDE_TOOLTABS { $$ = TRI_OFF; }
    ;

ModeShowPictorial
    : %empty { $$ = TRI_NOT_GIVEN; }
    | TOKEN_SHOW_PICTORIAL { $$ = TRI_ON; }
    | TOKEN_HIDE_PICTORIAL { $$ = TRI_OFF; }
    ;

ModeShowSelector
    : %empty { $$ = TRI_NOT_GIVEN; }
    | TOKEN_SHOW_SELECTOR { $$ = TRI_ON; }
    | TOKEN_HIDE_SELECTOR { $$ = TRI_OFF; }
    ;

ModeShowReports
    : %empty { $$ = TRI_NOT_GIVEN; }
    | TOKEN_SHOW_REPORTS { $$ = TRI_ON; }
    | TOKEN_HIDE_REPORTS { $$ = TRI_OFF; }
    ;

HangSeriesInfo
    : SeriesProperties HangCriteriaList TimeOrder
        {
            $$ = new CVHangSeriesInfo($1, $2, static_cast<ETimeOrderValue>($3));
            delete $2;
        }
    ;

HangViewportInfo
    : ViewportProperties HangCriteriaList TimeOrder
        {
            if (!CheckViewportHangInfo($1, $2, $3, context)) {
                delete $1;
                delete $2;
                YYABORT;
            }
            $$ = new CVHangViewportInfo($1, $2, static_cast<ETimeOrderValue>($3));
            delete $2;
        }
    ;

SeriesProperties
    : PropertyWindow PropertyZoom PropertyAnnotation PropertyOrientation PlugIn
        { $$ = NewSeriesProperties($1, $2, $3, $4, $5); }
    ;

ViewportProperties
    : SeriesProperties { $$ = NewViewportProperties($1); }
    | TOKEN_PIN_PROPERTY CutlineSetsType SeriesProperties
        {
            $$ = NewViewportProperties($3);
            $$->SetPropPin(static_cast<ECutlineSetsType>($2));
        }
    | TOKEN_CINE_PROPERTY '(' CineType ',' TokenInteger ',' CineDirection ')' SeriesProperties
        {
            $$ = NewViewportProperties($9);
            $$->SetPropCine(static_cast<EVCineType>($3), $5, static_cast<EVCineDir>($7));
        }
    ;

/* Centre and width are read with or without a decimal point, so that a
   window written as 2047.5 reads back as it was. */
WindowNumber
    : TokenInteger { $$ = $1; }
    | TokenDouble { $$ = $1; }
    ;

PropertyWindow
    : %empty { $$ = nullptr; }
    | TOKEN_WINDOW_PROPERTY '(' WindowNumber ',' WindowNumber ',' WindowFunction ')'
        { $$ = NewWindow($3, $5, $7, 0, 0); }
    | TOKEN_WINDOW_PROPERTY '(' WindowNumber ',' WindowNumber ',' WindowFunction ',' TokenDouble ')'
        { $$ = NewWindow($3, $5, $7, $9, 0); }
    | TOKEN_WINDOW_PROPERTY '(' WindowNumber ',' WindowNumber ',' WindowFunction ',' TokenDouble ',' TokenDouble ')'
        { $$ = NewWindow($3, $5, $7, $9, $11); }
    | TOKEN_WINDOW_PROPERTY '(' TOKEN_AUTO_RANGE ')' { $$ = new WindowPropertyValue{L"Auto"}; }
    | TOKEN_WINDOW_PROPERTY '(' TOKEN_FULL_RANGE ')' { $$ = new WindowPropertyValue{L"FullRange"}; }
    | TOKEN_WINDOW_PROPERTY '(' TOKEN_USED_RANGE ')' { $$ = new WindowPropertyValue{L"Auto"}; }
    ;

WindowFunction
    : %empty { FAIL(L"Could not find window function."); }
    | TOKEN_LINEAR { $$ = WF_LINEAR; }
    | TOKEN_VOILUT { $$ = WF_VOILUT; }
    | TOKEN_EXPONENTIAL { $$ = WF_EXPONENTIAL; }
    | TOKEN_LOGARITHMIC { $$ = WF_LOGARITHMIC; }
    | TOKEN_SIGMOID1 { $$ = WF_SIGMOID1; }
    | TOKEN_SIGMOID2 { $$ = WF_SIGMOID2; }
    | TOKEN_SIGMOID_TBR { $$ = WF_SIGMOID1; }
    ;

PropertyZoom
    : %empty { $$ = nullptr; }
    | TOKEN_ZOOM_PROPERTY '(' ZoomType ',' TokenDouble ')' { $$ = new ZoomPropertyValue{$3, $5}; }
    ;

ZoomType
    : %empty { FAIL(L"Could not find zoom type."); }
    | TOKEN_RELATIVE { $$ = CVZoom::RELATIVE; }
    | TOKEN_ABSOLUTE { $$ = CVZoom::ABSOLUTE; }
    | TOKEN_TRUE_SIZE { $$ = CVZoom::TRUE_SIZE; }
    ;

PropertyAnnotation
    : %empty { $$ = -1; }
    | TOKEN_ANNOTATION_PROPERTY '(' AnnotationType ')' { $$ = $3; }
    ;

PropertyOrientation
    : %empty { $$ = nullptr; }
    | TOKEN_ORIENTATION_PROPERTY '(' TokenString ')' { $$ = $3; }
    ;

PlugIn
    : %empty { $$ = nullptr; }
    | TOKEN_PLUGIN '(' TokenString ')' { $$ = $3; }
    ;

AnnotationType
    : %empty { FAIL(L"Could not find annotation type."); }
    | TOKEN_NONE { $$ = ANNOT_LEVEL_NONE; }
    | TOKEN_BASIC { $$ = ANNOT_LEVEL_BASIC; }
    | TOKEN_FULL { $$ = ANNOT_LEVEL_FULL; }
    ;

HangCriteriaList
    : %empty { $$ = new CVLayoutCriteriaList; }
    | HCList_NonEmpty { $$ = $1; }
    ;

HCList_NonEmpty
    : HangCriteria { $$ = new CVLayoutCriteriaList; $$->emplace_back($1); }
    | HCList_NonEmpty HangCriteria { $$ = $1; $$->emplace_back($2); }
    ;

HangCriteria
    : TOKEN_HANG_CRITERIA '(' DICOMTag ',' Operator ',' DICOMValueList ')'
        {
            $$ = new CVHangCriteria($3, static_cast<CVHangCriteria::EOperator>($5), *$7);
            delete $7;
        }
    ;

DICOMTag
    : %empty { FAIL(L"Could not find DICOM tag."); }
    | TokenHex { $$ = $1; }
    ;

Operator
    : %empty { FAIL(L"Could not find hang-criteria operator."); }
    | TOKEN_IS_EQUAL_TO { $$ = CVHangCriteria::IS_EQUAL_TO; }
    | TOKEN_IS_NOT_EQUAL_TO { $$ = CVHangCriteria::IS_NOT_EQUAL_TO; }
    | TOKEN_CONTAINS { $$ = CVHangCriteria::CONTAINS; }
    | TOKEN_CONTAINS_NOT { $$ = CVHangCriteria::CONTAINS_NOT; }
    | TOKEN_LESS_THAN { $$ = CVHangCriteria::LESS_THAN; }
    | TOKEN_LARGER_THAN { $$ = CVHangCriteria::LARGER_THAN; }
    | TOKEN_EQUAL_TBR { $$ = CVHangCriteria::IS_EQUAL_TO; }
    | TOKEN_NOT_EQUAL_TBR { $$ = CVHangCriteria::IS_NOT_EQUAL_TO; }
    | TOKEN_IN_TBR { $$ = CVHangCriteria::IS_EQUAL_TO; }
    | TOKEN_LESS_THAN_TBR { $$ = CVHangCriteria::LESS_THAN; }
    | TOKEN_GREATER_THAN_TBR { $$ = CVHangCriteria::LARGER_THAN; }
    ;

CutlineSetsType
    : %empty { $$ = CUTLINE_SETS_NONE; }
    | TOKEN_NO_CUTLINE_SETS { $$ = CUTLINE_SETS_NONE; }
    | TOKEN_FIRSTLAST_CUTLINE_SETS { $$ = CUTLINE_SETS_FIRST_LAST; }
    | TOKEN_ALL_CUTLINE_SETS { $$ = CUTLINE_SETS_ALL; }
    ;

CineType
    : %empty { FAIL(L"Could not find cine type."); }
    | TOKEN_ON { $$ = CINE_ON; }
    | TOKEN_MANUAL { $$ = CINE_MANUAL; }
    | TOKEN_DETECT { $$ = CINE_DETECT; }
    ;

CineDirection
    : %empty { FAIL(L"Could not find cine direction."); }
    | TOKEN_UP { $$ = CINE_UP; }
    | TOKEN_DOWN { $$ = CINE_DOWN; }
    | TOKEN_BOUNCE { $$ = CINE_BOUNCE; }
    ;

DICOMValueList
    : %empty { $$ = nullptr; FAIL(L"No DICOM values specified."); }
    | DVList_NonEmpty { $$ = $1; }
    ;

DVList_NonEmpty
    : TokenString { $$ = new RG<CString>; $$->Add(*$1); delete $1; }
    | DVList_NonEmpty TokenString { $$ = $1; $$->Add(*$2); delete $2; }
    ;

TimeOrder
    : %empty { $$ = TIME_ORDER_NONE; }
    | TOKEN_TIME_ORDER '(' TimeOrderValue ')' { $$ = $3; }
    ;

TimeOrderValue
    : %empty { FAIL(L"Could not find time order value."); }
    | TOKEN_MOST_RECENT { $$ = MOST_RECENT; }
    | TOKEN_SECOND_MOST_RECENT { $$ = SECOND_MOST_RECENT; }
    | TOKEN_THIRD_MOST_RECENT { $$ = THIRD_MOST_RECENT; }
    | TOKEN_FOURTH_MOST_RECENT { $$ = FOURTH_MOST_RECENT; }
    | TOKEN_FOURTH_LEAST_RECENT { $$ = FOURTH_LEAST_RECENT; }
    | TOKEN_THIRD_LEAST_RECENT { $$ = THIRD_LEAST_RECENT; }
    | TOKEN_SECOND_LEAST_RECENT { $$ = SECOND_LEAST_RECENT; }
    | TOKEN_LEAST_RECENT { $$ = LEAST_RECENT; }
    ;

%%

int ParseLayoutDefinition(CVLayoutParseContext& context, CVLayoutScanner& scanner) {
    context.error.Empty();
    return layoutparse(context, scanner);
}

void ReportParseMessage(const char* text) {
    NGEventLog::LogIf(NGEventLog::Error, 10727, NGEventLog::CMessage(L"%1") << text);
}
