// The command, menu and text ids of the viewport's popup menu and commands;
// the menus and texts live in the library's language bundle.
#pragma once

namespace NViewportIds {

// ---- commands ----
inline constexpr unsigned ZOOM_RELATIVE_FIRST = 10009; // 1 to 4 times the fitted size
// The four relative sizes take 10009 to 10012, so their run ends right before this id.
inline constexpr unsigned ZOOM_FIT = 10013;
// Runs up to 10017 for 4:1. The next number is already the scope command, so a fifth factor would
// collide with it.
inline constexpr unsigned ZOOM_ABSOLUTE_FIRST = 10014; // 1:1 to 4:1
// The popup rewrites this item's text while it is being built, depending on how many viewports are
// selected.
inline constexpr unsigned SCOPE_SELECTION = 10018;
// Inserted by the popup in front of CINE_FIRST_ITEM when the cine submenu does not have it yet.
inline constexpr unsigned CINE_TAG_SPEED = 10025;
inline constexpr unsigned CINE_FIRST_ITEM = 10026;
inline constexpr unsigned FLIP_HORZ = 10028;
inline constexpr unsigned FLIP_VERT = 10029;
// The same number as MENU_ORIENTATION. Commands, menus and texts are separate groups, so a bare
// number does not tell which of them is meant.
inline constexpr unsigned ROTATE_LEFT = 10030;
inline constexpr unsigned ROTATE_RIGHT = 10031;
inline constexpr unsigned QUALITY_LINEAR = 10047;
inline constexpr unsigned QUALITY_PIXEL = 10048;
inline constexpr unsigned INFO = 10062;
inline constexpr unsigned COPY = 10063;
inline constexpr unsigned RESET = 10064;
inline constexpr unsigned PRINT = 10065;
// The popup greys this item unless the monitors are calibrated and the image has a pixel spacing.
inline constexpr unsigned ZOOM_TRUE_SIZE = 10090;
// Six consecutive ids, 10110 to 10115. The palette color command follows directly, so the range
// cannot grow in place.
inline constexpr unsigned WINDOW_FUNCTION_FIRST = 10110; // linear .. sigmoid 2
inline constexpr unsigned WINDOW_FUNCTION_LAST = 10115;
inline constexpr unsigned WINDOW_PALETTE_COLOR = 10116;
// The id carries the preset's index: the menu adds the index to this base and OnZoomPreset
// subtracts it again, so 10199 is preset 2. Both sides must keep using the same base.
inline constexpr unsigned ZOOM_PRESET_FIRST = 10197;
// Inclusive, so the range has room for 100 presets, with indexes 0 to 99.
inline constexpr unsigned ZOOM_PRESET_LAST = 10296;
// Inclusive of both ends, 10405 to 10499, which makes 95 ids.
inline constexpr unsigned WL_PRESET_FIRST = 10405;
inline constexpr unsigned WL_PRESET_LAST = 10499;
// Enabled when the viewport's cine has more than one frame and no cine link is active.
inline constexpr unsigned TAG_CINE_IMAGES = 10540;
inline constexpr unsigned MARK_IMAGE = 10570;
inline constexpr unsigned FULL_SCREEN = 10571;
inline constexpr unsigned UNDO_LAST = 10974;
inline constexpr unsigned INVERT = 10985;
// Serves as command id and text id at once: the popup passes this number for both, so changing it
// also changes which text is looked up.
inline constexpr unsigned EXTRA_ITEM = 15596;

// ---- annotation commands ----
inline constexpr unsigned ANNOT_TEXT = 10034;
inline constexpr unsigned ANNOT_PROBE = 10035;
inline constexpr unsigned ANNOT_DISTANCE = 10036;
inline constexpr unsigned ANNOT_ROI_BOX = 10038;
inline constexpr unsigned ANNOT_ROI_ELLIPSE = 10039;
inline constexpr unsigned ANNOT_ROI_FREEHAND = 10040;
inline constexpr unsigned ANNOT_ROI_POLYGON = 10041;
inline constexpr unsigned ANNOT_ANGLE = 10042;
inline constexpr unsigned ANNOT_LEVEL_NONE = 10043; // then basic, full
// The middle level, basic, is 10044 and has no constant of its own. The three ids must stay
// consecutive.
inline constexpr unsigned ANNOT_LEVEL_FULL = 10045;
inline constexpr unsigned ANNOT_IMAGE = 10046;
inline constexpr unsigned ANNOT_COBB = 10049;
inline constexpr unsigned ANNOT_MARKER = 10088;
inline constexpr unsigned ANNOT_PROFILE = 10089;
inline constexpr unsigned WINDOW_ROI = 10100;
// Shares its number with MENU_EXPORT, which is a menu id and not a command.
inline constexpr unsigned ANNOT_SHOW_LABELS = 10536;
inline constexpr unsigned MASK_BOX = 10541;
inline constexpr unsigned MASK_ELLIPSE = 10542;
inline constexpr unsigned MASK_FREEHAND = 10543;
inline constexpr unsigned MASK_POLYGON = 10544;
inline constexpr unsigned MASK_STATE_NONE = 10545; // then show, activate
// Show lies between the two named ends as 10546, so the order none, show, activate is part of the
// numbering.
inline constexpr unsigned MASK_STATE_ACTIVATE = 10547;
inline constexpr unsigned ANNOT_CUT_ALL = 10549;
inline constexpr unsigned ANNOT_COPY_ALL = 10550;
inline constexpr unsigned ANNOT_SHOW_USER_INFO = 10553;
inline constexpr unsigned ANNOT_SHOW_OVERLAYS = 10556;
inline constexpr unsigned ANNOT_SHOW_CALIPER = 10563;
inline constexpr unsigned MASK_TYPE_SHUTTER = 10590;
inline constexpr unsigned MASK_TYPE_INV_WINDOW = 10591;
inline constexpr unsigned PASTE = 10626;
inline constexpr unsigned PASTE_SERIES = 10627;
inline constexpr unsigned PASTE_STUDY = 10628;
// A block of 100 ids, 10642 to 10741, both ends included.
inline constexpr unsigned ANNOT_TEXT_PREDEFINED_FIRST = 10642;
inline constexpr unsigned ANNOT_TEXT_PREDEFINED_LAST = 10741;
inline constexpr unsigned CALIBRATE = 10990;
// Of one annotation's own popup menu.
inline constexpr unsigned ANNOT_SHOW_INFO = 27101;
inline constexpr unsigned ANNOT_EDIT_TEXT = 27103;
inline constexpr unsigned ANNOT_DELETE = 27104;
inline constexpr unsigned ANNOT_CUT = 27105;
// Five line styles, 27111 to 27115, both ends included.
inline constexpr unsigned ANNOT_LINE_STYLE_FIRST = 27111;
inline constexpr unsigned ANNOT_LINE_STYLE_LAST = 27115;
inline constexpr unsigned ANNOT_COPY = 27120;
inline constexpr unsigned ANNOT_FONT = 27123;
inline constexpr unsigned ANNOT_KEEP_FOR_ALL = 27126;
inline constexpr unsigned ANNOT_KEEP_FOR_SAME_TYPE = 27127;

// ---- menu templates ----
inline constexpr unsigned MENU_ZOOM = 10020;
// The menu ids double as keys: UpdateSubmenu compares against them to decide which submenu to
// fill, so a submenu must be added under the same id it is updated with.
inline constexpr unsigned MENU_SCOPE = 10021;
inline constexpr unsigned MENU_CINE = 10022;
inline constexpr unsigned MENU_IMAGE = 10023;
inline constexpr unsigned MENU_ANNOTATIONS = 10024;
inline constexpr unsigned MENU_DISPLAY = 10025;
inline constexpr unsigned MENU_ORIENTATION = 10030;
inline constexpr unsigned MENU_WL_PRESETS = 10108;
inline constexpr unsigned MENU_EXPORT = 10536;
inline constexpr unsigned MENU_MASK = 10583;
// Used when there is a single monitor; with several, the popup takes MENU_LAYOUT_MULTI instead.
inline constexpr unsigned MENU_LAYOUT = 10623;
inline constexpr unsigned MENU_LAYOUT_MULTI = 10624;
inline constexpr unsigned MENU_FILTERS = 10625;
// Added whenever the viewport has a cine context, without asking the popup mask.
inline constexpr unsigned MENU_SUBTRACT = 10801;

// ---- texts ----
inline constexpr unsigned TEXT_PREDEFINED = 10001;
inline constexpr unsigned TEXT_INFO = 10002;
inline constexpr unsigned TEXT_ANNOTATIONS = 10067;
inline constexpr unsigned TEXT_CINE = 10068;
inline constexpr unsigned TEXT_IMAGE = 10069;
inline constexpr unsigned TEXT_DISPLAY = 10070;
inline constexpr unsigned TEXT_SCOPE = 10071;
inline constexpr unsigned TEXT_HANGING_PROTOCOLS = 10072;
inline constexpr unsigned TEXT_MASK = 10073;
inline constexpr unsigned TEXT_COPY = 10075;
inline constexpr unsigned TEXT_RESET = 10076;
inline constexpr unsigned TEXT_EXPORT = 10077;
inline constexpr unsigned TEXT_ORIENTATION = 10078;
inline constexpr unsigned TEXT_LAYOUT = 10080;
inline constexpr unsigned TEXT_CINE_TAG_SPEED = 10081;
inline constexpr unsigned TEXT_FILTERS = 10082;
inline constexpr unsigned TEXT_NO_PRINTER = 10144;
inline constexpr unsigned TEXT_PRINT_CAPTION = 10145;
inline constexpr unsigned TEXT_PRINT_FAILED = 10146;
inline constexpr unsigned TEXT_TRUE_SIZE = 10221;
inline constexpr unsigned TEXT_ZOOM_FIT = 10222;
// Shown on the scope item when more than one viewport is counted; otherwise the item reads
// TEXT_SCOPE_VIEWPORT.
inline constexpr unsigned TEXT_SCOPE_SELECTED = 10223;
inline constexpr unsigned TEXT_SCOPE_VIEWPORT = 10236;
inline constexpr unsigned TEXT_PRN_FILES = 10258;
inline constexpr unsigned TEXT_ALL_FILES = 19778;
// The list is not in numeric order from here on, so look through all of it before taking a new
// number.
inline constexpr unsigned TEXT_OVERWRITE_SHUTTERS = 10083;
inline constexpr unsigned TEXT_NO_ANNOT = 10135;
inline constexpr unsigned TEXT_CUT_CAPTION = 10136;
inline constexpr unsigned TEXT_COPY_CAPTION = 10137;
inline constexpr unsigned TEXT_CLIPBOARD_EMPTY = 10138;
inline constexpr unsigned TEXT_PASTE_SERIES_CAPTION = 10139;
inline constexpr unsigned TEXT_PASTE_STUDY_CAPTION = 10140;
inline constexpr unsigned TEXT_PASTE_CAPTION = 10141;
inline constexpr unsigned TEXT_PASTE_SERIES_ANNOTS = 10224;
inline constexpr unsigned TEXT_PASTE_SERIES_SHUTTER = 10225;
inline constexpr unsigned TEXT_PASTE_STUDY_SHUTTER = 10226;
inline constexpr unsigned TEXT_PASTE_STUDY_ANNOTS = 10237;
inline constexpr unsigned TEXT_SHUTTER_NOT_PASTED = 10243;
inline constexpr unsigned TEXT_NO_ANNOTS = 10250;
inline constexpr unsigned TEXT_NOTHING_TO_PASTE = 10252;
inline constexpr unsigned TEXT_EDIT_ANNOT_TEXT = 10369;
inline constexpr unsigned TEXT_SETTINGS_CAPTION = 10812;
inline constexpr unsigned TEXT_SETTINGS_KEPT_ALL = 10813;
inline constexpr unsigned TEXT_SETTINGS_KEPT_TYPE = 10814;
inline constexpr unsigned TEXT_CALIBRATION_WARNINGS = 10987;
inline constexpr unsigned TEXT_SHORT_CALIBRATION = 10988;
inline constexpr unsigned TEXT_SHORT_CALIBRATION_CAPTION = 10989;

// ---- message box styles and answers ----
inline constexpr unsigned BOX_OKCANCEL = 0x1;
// The button set sits in the lowest hex digit and the icon in the next one, so one of each is
// combined with OR: 0x4 | 0x20 gives 0x24, a question with Yes and No.
inline constexpr unsigned BOX_YESNO = 0x4;
inline constexpr unsigned BOX_ICONQUESTION = 0x20;
// The icons are values and not single bits: 0x30 contains the 0x20 of the question icon, so two
// icons must not be combined and a test has to compare the whole digit.
inline constexpr unsigned BOX_ICONEXCLAMATION = 0x30;
// A second name for the exclamation icon; both give the same box.
inline constexpr unsigned BOX_ICONWARNING = 0x30;

} // namespace NViewportIds
