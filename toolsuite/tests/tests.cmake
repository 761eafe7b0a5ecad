# ToolSuite's tests.
if(NOT LV_BUILD_TESTS)
  return()
endif()
set(LV_TOOLSUITE_TESTS ${CMAKE_CURRENT_LIST_DIR})

# The entry and the event handler through the host double, with the
# program's own dispatcher where the merge of menus counts; the window
# card's number tables.
lv_add_tests(toolsuite_tests
  SOURCES ${LV_TOOLSUITE_TESTS}/entry_test.cpp ${LV_TOOLSUITE_TESTS}/windowfunctions_test.cpp
    ${LV_TOOLSUITE_TESTS}/zoomscale_test.cpp
  LIBS ToolSuite LumivueHost)
target_include_directories(toolsuite_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/common/tests ${PROJECT_SOURCE_DIR}/pixelvane/tests)
lv_runtime_data(toolsuite_tests $<TARGET_FILE:LvPlatformSqlite>)

# The range bar and the palette strips drawn over Qt's offscreen platform,
# compared with committed pictures and with pydicom's palettes.
find_package(Qt6 REQUIRED COMPONENTS Widgets)
lv_add_tests(toolsuite_controls_qt_tests SOURCES ${LV_TOOLSUITE_TESTS}/controls_qt_test.cpp
  LIBS ToolSuite LvUiQt Qt6::Widgets)
target_include_directories(toolsuite_controls_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/widgetry/tests)
set(LV_TOOLSUITE_SCREENS ${CMAKE_CURRENT_BINARY_DIR}/screens.json)
file(WRITE ${LV_TOOLSUITE_SCREENS}
  "{\"windowFrameMargins\": false, \"screens\": [{\"name\": \"ONE\", \"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 1024, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
target_compile_definitions(toolsuite_controls_qt_tests PRIVATE LV_SCREENS_FILE="${LV_TOOLSUITE_SCREENS}"
  LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime" LV_TOOLSUITE_SHOTS="${LV_TOOLSUITE_TESTS}/shots")
lv_runtime_data(toolsuite_controls_qt_tests $<TARGET_FILE:LvPlatformSqlite>)

# The range bar dragged with xdotool, the window card in a viewer desktop's
# tool tabs over pydicom's CT_small and a dcmmklut VOI LUT, the toolbar
# lists and update rules of that desktop, and the presentation-state
# commands over a distance drawn there, checked by dcmpschk, dcmdump and
# pydicom, and the customise dialog over the two windows of one monitor
# group (Xvfb).
if(TARGET LvUiQt)
  lv_add_xvfb_test(toolsuite_xvfb_tests SOURCES ${LV_TOOLSUITE_TESTS}/card_xvfb_test.cpp
    ${LV_TOOLSUITE_TESTS}/toolbar_xvfb_test.cpp ${LV_TOOLSUITE_TESTS}/cine_xvfb_test.cpp
    ${LV_TOOLSUITE_TESTS}/cutline_xvfb_test.cpp ${LV_TOOLSUITE_TESTS}/cards_xvfb_test.cpp
    ${LV_TOOLSUITE_TESTS}/filterlayout_xvfb_test.cpp ${LV_TOOLSUITE_TESTS}/presets_xvfb_test.cpp
    ${LV_TOOLSUITE_TESTS}/commands_xvfb_test.cpp ${LV_TOOLSUITE_TESTS}/presstates_xvfb_test.cpp
    ${LV_TOOLSUITE_TESTS}/customize_xvfb_test.cpp
    LIBS ToolSuite LumivueHost TIMEOUT 300)
  target_include_directories(toolsuite_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(toolsuite_xvfb_tests PRIVATE LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime"
    LV_COMMON_TESTS="${PROJECT_SOURCE_DIR}/common/tests" LV_TOOLSUITE_TESTS="${LV_TOOLSUITE_TESTS}")
  lv_runtime_data(toolsuite_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
  # Save as default as a user who is no administrator (as_plain_user.sh).
  add_test(NAME toolsuite_xvfb_tests.CustomizeAsPlainUser
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh sh
      ${CMAKE_CURRENT_BINARY_DIR}/toolsuite_xvfb_tests_plain ${PROJECT_SOURCE_DIR}/viewing/tests/as_plain_user.sh
      $<TARGET_FILE:toolsuite_xvfb_tests> --gtest_filter=CustomizeOnX.SaveAsDefault*)
  set_tests_properties(toolsuite_xvfb_tests.CustomizeAsPlainUser PROPERTIES LABELS xvfb TIMEOUT 300
    SKIP_RETURN_CODE 77 ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp")
endif()

# The dialogs of the common commands on a real display, driven by xdotool:
# the palette dialog over pydicom's palettes, the presentation label dialog
# with its stored settings read by sqlite3, and the users dialog against the
# database service double and client processes of two users (Xvfb).
if(TARGET LvUiQt AND TARGET svcbridge_pipe_peer)
  add_executable(toolsuite_dbclient_peer ${LV_TOOLSUITE_TESTS}/dbclientpeer.cpp)
  target_link_libraries(toolsuite_dbclient_peer PRIVATE SvcBridge)
  lv_add_xvfb_test(toolsuite_dialogs_xvfb_tests SOURCES ${LV_TOOLSUITE_TESTS}/dialogs_xvfb_test.cpp
    LIBS ToolSuite SvcBridge TIMEOUT 300)
  target_include_directories(toolsuite_dialogs_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(toolsuite_dialogs_xvfb_tests PRIVATE LV_TOOLSUITE_SHOTS="${LV_TOOLSUITE_TESTS}/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/dialogs_runtime"
    LV_PALETTE_FIXTURE="${PROJECT_SOURCE_DIR}/common/tests/palette_fixture.py"
    LV_SERVICE_PEER="$<TARGET_FILE:svcbridge_pipe_peer>"
    LV_DBCLIENT_PEER="$<TARGET_FILE:toolsuite_dbclient_peer>")
  lv_runtime_data(toolsuite_dialogs_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>
    $<TARGET_FILE:svcbridge_pipe_peer> $<TARGET_FILE:toolsuite_dbclient_peer>)
endif()

# The about box's texts from the installation's service pack.
target_sources(toolsuite_tests PRIVATE ${LV_TOOLSUITE_TESTS}/abouttexts_test.cpp
  ${LV_TOOLSUITE_TESTS}/aboutpage_test.cpp)

# The about box on a real X display (Xvfb) over a program folder of files
# with and without patch records, its page shown by the web module.
if(TARGET LvUiQt AND TARGET LvPlatformWeb)
  add_library(toolsuite_about_patched SHARED ${LV_TOOLSUITE_TESTS}/aboutfixture/empty.cpp)
  lv_version_resource(toolsuite_about_patched PATCH "P1" BUILD "812")
  add_library(toolsuite_about_build SHARED ${LV_TOOLSUITE_TESTS}/aboutfixture/empty.cpp)
  lv_version_resource(toolsuite_about_build BUILD "813")
  add_library(toolsuite_about_unpatched SHARED ${LV_TOOLSUITE_TESTS}/aboutfixture/empty.cpp)
  lv_version_resource(toolsuite_about_unpatched)
  add_executable(toolsuite_about_program ${LV_TOOLSUITE_TESTS}/aboutfixture/program.cpp)
  lv_version_resource(toolsuite_about_program PRE_RELEASE "beta 2")
  lv_add_xvfb_test(toolsuite_about_xvfb_tests SOURCES ${LV_TOOLSUITE_TESTS}/aboutbox_xvfb_test.cpp
    LIBS ToolSuite LumivueHost TIMEOUT 900 SCRIPT ${PROJECT_SOURCE_DIR}/platform/tests/web_xvfb.sh)
  add_dependencies(toolsuite_about_xvfb_tests toolsuite_about_patched toolsuite_about_build
    toolsuite_about_unpatched toolsuite_about_program)
  target_include_directories(toolsuite_about_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/common/tests)
  target_compile_definitions(toolsuite_about_xvfb_tests PRIVATE LV_TOOLSUITE_SHOTS="${LV_TOOLSUITE_TESTS}/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/about_runtime"
    LV_ABOUT_PATCHED="$<TARGET_FILE:toolsuite_about_patched>"
    LV_ABOUT_BUILD_ONLY="$<TARGET_FILE:toolsuite_about_build>"
    LV_ABOUT_UNPATCHED="$<TARGET_FILE:toolsuite_about_unpatched>"
    LV_ABOUT_PROGRAM="$<TARGET_FILE:toolsuite_about_program>" LV_SCRIPTS_DIR="${PROJECT_SOURCE_DIR}/scripts")
  lv_runtime_data(toolsuite_about_xvfb_tests $<TARGET_FILE:LvPlatformWeb> $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The preference and customisation pages over Qt's offscreen platform: the
# popup-menu page over a dispatcher double, the shortcut page with its key
# dialog, its stored keys read by sqlite3 and its export against a
# committed file.
lv_add_tests(toolsuite_prefs_qt_tests SOURCES ${LV_TOOLSUITE_TESTS}/prefs_qt_test.cpp
  LIBS ToolSuite LvUiQt Qt6::Widgets)
target_include_directories(toolsuite_prefs_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
  ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/common/tests)
target_compile_definitions(toolsuite_prefs_qt_tests PRIVATE LV_SCREENS_FILE="${LV_TOOLSUITE_SCREENS}"
  LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/prefs_runtime" LV_TOOLSUITE_TESTS="${LV_TOOLSUITE_TESTS}")
lv_runtime_data(toolsuite_prefs_qt_tests $<TARGET_FILE:LvPlatformSqlite>)

# The user preference command once more as an unprivileged user (the
# viewer's as_plain_user.sh: root becomes nobody): no machine lock box for a
# plain user, whose read-only machine store refuses the lock without a word.
add_test(NAME toolsuite_prefs_qt_tests.AsPlainUser
  COMMAND sh ${PROJECT_SOURCE_DIR}/viewing/tests/as_plain_user.sh $<TARGET_FILE:toolsuite_prefs_qt_tests>
    --gtest_filter=UserSheet.TheCommandOffersTheMachineLockOnlyToAdministrators)
set_tests_properties(toolsuite_prefs_qt_tests.AsPlainUser PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77
  ENVIRONMENT "LV_XVFB_OUT=${CMAKE_CURRENT_BINARY_DIR}/prefs_plain;LV_PLAIN_USER=1")
