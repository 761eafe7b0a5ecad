# desktop: module information and the layout manager.
target_sources(Common PRIVATE
  desktop/lvmoduleinfo.cpp
  desktop/lvlayoutmanager.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_desktop_tests
    SOURCES tests/moduleinfo_test.cpp
    LIBS Common)
  target_include_directories(common_desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
endif()

# The viewing accessors.
target_sources(Common PRIVATE desktop/lvaccessors.cpp)

if(LV_BUILD_TESTS)
  # Over a desktop of the viewing layer's test support, without a display.
  lv_add_tests(common_accessors_tests SOURCES tests/accessors_test.cpp LIBS Common)
  target_include_directories(common_accessors_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
endif()

# The toolbar kit of the desktops: the button map and the combo buttons.
target_sources(Common PRIVATE
  desktop/lvbuttonmap.cpp
  desktop/lvcombobtn.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_toolbarkit_tests SOURCES tests/toolbarkit_test.cpp LIBS Common)
endif()

# The toolbar command page of the customisation sheet.
target_sources(Common PRIVATE desktop/lvtoolbarcmdpage.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_cmdpage_tests SOURCES tests/toolbarcmdpage_test.cpp LIBS Common)
  target_include_directories(common_cmdpage_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  # Descriptions of the test's commands.
  lv_builtin_bundle(common_cmdpage_tests kCmdPageTestBundle SOURCES tests/cmdpage_strings.json)
endif()

# The command page on a real X display, driven by xdotool and compared with committed grabs.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_cmdpage_xvfb_tests SOURCES tests/toolbarcmdpage_xvfb_test.cpp LIBS Common)
  target_include_directories(common_cmdpage_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(common_cmdpage_xvfb_tests PRIVATE LV_COMMON_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_builtin_bundle(common_cmdpage_xvfb_tests kCmdPageTestBundle SOURCES tests/cmdpage_strings.json)
endif()

# The module desktop and the product information its captions show.
target_sources(Common PRIVATE
  desktop/lvdesktop.cpp
  desktop/lvdesktopcombos.cpp
  desktop/lvdesktoptoolbars.cpp
  desktop/lvproductinfo.cpp)

# The module desktop on a real X display with two monitors; the timer
# library beside the program records the desktop's timer events.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_library(common_desktop_timer MODULE ${PROJECT_SOURCE_DIR}/basecraft/tests/sysinfo_timer_lib.cpp)
  set_target_properties(common_desktop_timer PROPERTIES OUTPUT_NAME Timer PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/common_desktop_xvfb)
  lv_add_xvfb_test(common_desktop_xvfb_tests SOURCES tests/lvdesktop_xvfb_test.cpp LIBS Common ${CMAKE_DL_LIBS})
  set_target_properties(common_desktop_xvfb_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/bin/common_desktop_xvfb)
  add_dependencies(common_desktop_xvfb_tests common_desktop_timer)
  target_include_directories(common_desktop_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/layoutrules/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_desktop_xvfb_tests PRIVATE
    LV_TIMER_LIB="$<TARGET_FILE:common_desktop_timer>" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  # Toolbar resources the test's tools contribute.
  lv_builtin_bundle(common_desktop_xvfb_tests kDeskToolbarTestBundle SOURCES tests/desktop_toolbars.json)
endif()

# The frame window of a module desktop: its menus, layout-menu control-bar
# commands, toolbar manager, shortcuts and their customisation.
target_sources(Common PRIVATE
  desktop/lvcontrolbarcmds.cpp
  desktop/lvtoolbarmgr.cpp
  desktop/lvdesktopwnd.cpp
  desktop/lvdesktopwndmenu.cpp
  desktop/lvcustomizeshortcuts.cpp)

# The frame window on a real X display with two monitors, driven by xdotool
# and read back with sqlite3.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_desktopwnd_xvfb_tests SOURCES tests/lvdesktopwnd_xvfb_test.cpp LIBS Common)
  target_include_directories(common_desktopwnd_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_desktopwnd_xvfb_tests PRIVATE LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_builtin_bundle(common_desktopwnd_xvfb_tests kDeskWndTestBundle SOURCES tests/desktopwnd_strings.json)
endif()

# The tool tabs of a desktop window, their cards, the cards' controls and the layout buttons.
target_sources(Common PRIVATE
  desktop/lvtabcontrols.cpp
  desktop/lvlayoutbuttons.cpp
  desktop/lvtabcard.cpp
  desktop/lvtabctrl.cpp
  desktop/lvtooltabs.cpp
  desktop/lvtooltabsinfo.cpp)

# The tool tabs, their cards' controls and the layout buttons on a real X display.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_tooltabs_xvfb_tests SOURCES tests/tooltabs_xvfb_test.cpp LIBS Common)
  target_include_directories(common_tooltabs_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/layoutrules/tests ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_tooltabs_xvfb_tests PRIVATE LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
endif()

# The information areas: the read-only area that shows an object's
# attributes as our page through NoteCard's scripting object.
target_sources(Common PRIVATE desktop/lvreadonlyarea.cpp)
# The page lies in the application data folder, beside the libraries.
add_custom_command(OUTPUT ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/InfoDialog.html
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/data/InfoDialog.html
    ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/InfoDialog.html
  DEPENDS data/InfoDialog.html
  COMMENT "Copying InfoDialog.html"
  VERBATIM)
add_custom_target(common_info_page DEPENDS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/InfoDialog.html)
add_dependencies(Common common_info_page)

# The read-only area on a real X display over the web module: a pydicom CT
# image through our page; other addresses refused without a request.
if(LV_BUILD_TESTS AND TARGET LvUiQt AND TARGET LvPlatformWeb)
  lv_add_xvfb_test(common_infoarea_xvfb_tests SOURCES tests/infoarea_xvfb_test.cpp LIBS Common TIMEOUT 600
    SCRIPT ${PROJECT_SOURCE_DIR}/platform/tests/web_xvfb.sh)
  target_include_directories(common_infoarea_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_infoarea_xvfb_tests PRIVATE LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/infoarea_runtime"
    LV_WEB_LOGSERVER="${PROJECT_SOURCE_DIR}/platform/tests/web_logserver.py")
  lv_runtime_data(common_infoarea_xvfb_tests $<TARGET_FILE:LvPlatformWeb> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The information dialog's object tree.
target_sources(Common PRIVATE desktop/lvinfotree.cpp desktop/lvinfoarea.cpp)

# The object tree on a real X display, compared with its committed grab.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_infotree_xvfb_tests SOURCES tests/infotree_xvfb_test.cpp LIBS Common)
  target_include_directories(common_infotree_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_infotree_xvfb_tests PRIVATE LV_COMMON_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/infotree_runtime")
  lv_runtime_data(common_infotree_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# A whole module desktop frame on two monitors, each frame compared with its
# committed grab; the user's name comes from nss_wrapper.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  add_executable(common_deskframe_xvfb_tests tests/deskframe_xvfb_test.cpp)
  target_include_directories(common_deskframe_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/layoutrules/tests ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_link_libraries(common_deskframe_xvfb_tests PRIVATE Common LvUiQt LvTestSupport GTest::gtest GTest::gtest_main
    Qt6::Widgets)
  target_compile_definitions(common_deskframe_xvfb_tests PRIVATE LV_COMMON_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_builtin_bundle(common_deskframe_xvfb_tests kDeskFrameTabBundle SOURCES tests/deskframe_tabs.json)
  set(LV_DESKFRAME_PASSWD ${CMAKE_CURRENT_BINARY_DIR}/deskframe_passwd)
  set(LV_DESKFRAME_GROUP ${CMAKE_CURRENT_BINARY_DIR}/deskframe_group)
  file(WRITE ${LV_DESKFRAME_PASSWD} "mreader:x:0:0:M Reader:/root:/bin/sh\n")
  file(WRITE ${LV_DESKFRAME_GROUP} "root:x:0:\n")
  find_library(LV_DESKFRAME_NSS_WRAPPER nss_wrapper)
  if(NOT LV_DESKFRAME_NSS_WRAPPER)
    set(LV_DESKFRAME_NSS_WRAPPER libnss_wrapper.so)
  endif()
  add_test(NAME common_deskframe_xvfb_tests
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:common_deskframe_xvfb_tests>
      ${CMAKE_CURRENT_BINARY_DIR}/common_deskframe_xvfb_tests)
  # The sanitizer runtime is not the first library once nss_wrapper is preloaded.
  set_tests_properties(common_deskframe_xvfb_tests PROPERTIES LABELS xvfb TIMEOUT 300 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root;LD_PRELOAD=${LV_DESKFRAME_NSS_WRAPPER};NSS_WRAPPER_PASSWD=${LV_DESKFRAME_PASSWD};NSS_WRAPPER_GROUP=${LV_DESKFRAME_GROUP};NSS_WRAPPER_DISABLE_DEEPBIND=1;ASAN_OPTIONS=abort_on_error=1:intercept_tls_get_addr=0:handle_sigill=1:verify_asan_link_order=0")
endif()

# The add-to-study dialog.
target_sources(Common PRIVATE desktop/dlgaddtostudy.cpp)

# The tag chooser and the add-to-study dialog on a real X display, driven by
# xdotool, their stored choices read with sqlite3, each compared with its
# committed grab.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_tagaddstudy_xvfb_tests SOURCES tests/tagaddstudy_xvfb_test.cpp LIBS Common)
  target_include_directories(common_tagaddstudy_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(common_tagaddstudy_xvfb_tests PRIVATE LV_COMMON_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/tagaddstudy_runtime")
  lv_runtime_data(common_tagaddstudy_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The study-status permission page and the user-profile page of the preference sheets.
target_sources(Common PRIVATE
  desktop/lvconfigzeroormore2.cpp
  desktop/lvpropstatuspermissions.cpp
  desktop/lvuserprofiles.cpp
  desktop/proplvuserprofiles.cpp)

if(LV_BUILD_TESTS)
  lv_add_tests(common_statusperm_tests SOURCES tests/statusperm_test.cpp LIBS Common)
  target_include_directories(common_statusperm_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
endif()

if(LV_BUILD_TESTS)
  lv_add_tests(common_userprofiles_tests SOURCES tests/userprofiles_test.cpp LIBS Common)
  target_include_directories(common_userprofiles_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
endif()

# The two pages on a real X display, driven by xdotool.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_userpages_xvfb_tests SOURCES tests/userpages_xvfb_test.cpp LIBS Common)
  target_include_directories(common_userpages_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_userpages_xvfb_tests PRIVATE LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
endif()

# The presentation-state label window.
target_sources(Common PRIVATE desktop/lvwndpresstatelabel.cpp)

# The presentation-state label window on a real X display, typed into with xdotool.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_presstatelabel_xvfb_tests SOURCES tests/presstatelabel_xvfb_test.cpp LIBS Common)
  target_include_directories(common_presstatelabel_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_presstatelabel_xvfb_tests PRIVATE
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/presstatelabel_runtime")
endif()

# The patient information dialog over the object tree and an information area.
target_sources(Common PRIVATE desktop/lveditdemographicsdlg.cpp)

# The patient information dialog on a real X display over the web module:
# read-only over the caller's tree, editing through a field typed into by
# xdotool, the merged images read back by dcmdump.
if(LV_BUILD_TESTS AND TARGET LvUiQt AND TARGET LvPlatformWeb)
  lv_add_xvfb_test(common_editdemographics_xvfb_tests SOURCES tests/editdemographics_xvfb_test.cpp LIBS Common
    TIMEOUT 600 SCRIPT ${PROJECT_SOURCE_DIR}/platform/tests/web_xvfb.sh)
  target_include_directories(common_editdemographics_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests
    ${PROJECT_SOURCE_DIR}/tagwidgets/tests)
  target_compile_definitions(common_editdemographics_xvfb_tests PRIVATE
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/editdemographics_runtime"
    LV_CT_STUDIES="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_studies.py")
  lv_runtime_data(common_editdemographics_xvfb_tests $<TARGET_FILE:LvPlatformWeb> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The application viewport with its subtraction mode and the viewer's
# viewing-area window; the information windows and the patient information
# live in files of their own.
target_sources(Common PRIVATE
  desktop/lvviewport.cpp
  desktop/lvviewportinfo.cpp
  desktop/lvviewportshowinfo.cpp
  desktop/lvviewportdsa.cpp
  desktop/lvviewingareawnd.cpp)

# The patient information dialog filled from a worklist selection against
# the study-list database double in a process of its own, a local database
# client as a third; dialogs on Qt's offscreen platform.
if(LV_BUILD_TESTS AND TARGET LvUiQt AND TARGET svcbridge_local_peer AND TARGET common_studylist_service)
  lv_add_tests(common_editdemographics_worklist_tests SOURCES tests/editdemographics_worklist_test.cpp
    LIBS Common CaseShelf LvUiQt Qt6::Widgets)
  target_include_directories(common_editdemographics_worklist_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests)
  target_compile_definitions(common_editdemographics_worklist_tests PRIVATE
    LV_STUDYLIST_SERVICE="$<TARGET_FILE:common_studylist_service>" LV_LOCAL_PEER="$<TARGET_FILE:svcbridge_local_peer>"
    ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>")
  lv_runtime_data(common_editdemographics_worklist_tests $<TARGET_FILE:common_studylist_service>
    $<TARGET_FILE:svcbridge_local_peer> $<TARGET_FILE:orderlink_scripted>)
  add_dependencies(common_editdemographics_worklist_tests common_studylist_service svcbridge_local_peer
    orderlink_scripted)
endif()

# The application viewport and its DSA dialog on a real X display, over
# multi-frames that pydicom writes, driven by xdotool.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(common_lvviewport_xvfb_tests SOURCES tests/lvviewport_xvfb_test.cpp LIBS Common)
  target_include_directories(common_lvviewport_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/layoutrules/tests ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/paneforge/tests)
  target_compile_definitions(common_lvviewport_xvfb_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_VIEWPORT_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/lvviewport_fixture.py"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/lvviewport_runtime")
endif()
