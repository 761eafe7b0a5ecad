// The command, menu and text ids of the viewport's popup menu and commands;
// the menus and texts live in the library's language bundle.
#pragma once

namespace NViewportIds {

// ---- commands ----
inline constexpr unsigned ZOOM_RELATIVE_FIRST = 10009; // 1 to 4 times the fitted size
inline constexpr unsigned ZOOM_FIT = 10013;
inline constexpr unsigned ZOOM_ABSOLUTE_FIRST = 10014; // 1:1 to 4:1
inline constexpr unsigned SCOPE_SELECTION = 10018;
inline constexpr unsigned CINE_TAG_SPEED = 10025;
inline constexpr unsigned CINE_FIRST_ITEM = 10026;
inline constexpr unsigned FLIP_HORZ = 10028;
inline constexpr unsigned FLIP_VERT = 10029;
inline constexpr unsigned ROTATE_LEFT = 10030;
inline constexpr unsigned ROTATE_RIGHT = 10031;
inline constexpr unsigned QUALITY_LINEAR = 10047;
inline constexpr unsigned QUALITY_PIXEL = 10048;
inline constexpr unsigned INFO = 10062;
inline constexpr unsigned COPY = 10063;
inline constexpr unsigned RESET = 10064;
inline constexpr unsigned PRINT = 10065;
inline constexpr unsigned ZOOM_TRUE_SIZE = 10090;
inline constexpr unsigned WINDOW_FUNCTION_FIRST = 10110; // linear .. sigmoid 2
inline constexpr unsigned WINDOW_FUNCTION_LAST = 10115;
inline constexpr unsigned WINDOW_PALETTE_COLOR = 10116;
inline constexpr unsigned ZOOM_PRESET_FIRST = 10197;
inline constexpr unsigned ZOOM_PRESET_LAST = 10296;
inline constexpr unsigned WL_PRESET_FIRST = 10405;
inline constexpr unsigned WL_PRESET_LAST = 10499;
inline constexpr unsigned TAG_CINE_IMAGES = 10540;
inline constexpr unsigned MARK_IMAGE = 10570;
inline constexpr unsigned FULL_SCREEN = 10571;
inline constexpr unsigned UNDO_LAST = 10974;
inline constexpr unsigned INVERT = 10985;
inline constexpr unsigned EXTRA_ITEM = 15596;

// ---- menu templates ----
inline constexpr unsigned MENU_ZOOM = 10020;
inline constexpr unsigned MENU_SCOPE = 10021;
inline constexpr unsigned MENU_CINE = 10022;
inline constexpr unsigned MENU_IMAGE = 10023;
inline constexpr unsigned MENU_ANNOTATIONS = 10024;
inline constexpr unsigned MENU_DISPLAY = 10025;
inline constexpr unsigned MENU_ORIENTATION = 10030;
inline constexpr unsigned MENU_WL_PRESETS = 10108;
inline constexpr unsigned MENU_EXPORT = 10536;
inline constexpr unsigned MENU_MASK = 10583;
inline constexpr unsigned MENU_LAYOUT = 10623;
inline constexpr unsigned MENU_LAYOUT_MULTI = 10624;
inline constexpr unsigned MENU_FILTERS = 10625;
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
inline constexpr unsigned TEXT_SCOPE_SELECTED = 10223;
inline constexpr unsigned TEXT_SCOPE_VIEWPORT = 10236;
inline constexpr unsigned TEXT_PRN_FILES = 10258;
inline constexpr unsigned TEXT_ALL_FILES = 19778;

} // namespace NViewportIds
