# The viewing data of the reading screen: image sort orders, context stacks,
# the study information with its local presentation-state group, the
# viewing manager and the annotation clipboard.
target_sources(PaneForge PRIVATE
  viewing/sortorder.cpp
  viewing/seriessortinfo.cpp
  viewing/stackdescriptor.cpp
  viewing/contextpool.cpp
  viewing/contextstack.cpp
  viewing/localpsgroup.cpp
  viewing/framecountreader.cpp
  viewing/studyinfo.cpp
  viewing/viewingmgr.cpp
  viewing/annotclipboard.cpp
  viewing/mouseclickmgr.cpp
  viewing/viewcursors.cpp
)
# The viewports' cursors, drawn by viewing/cursors/gen_cursors.py, and their
# pin and key-image icons, drawn by viewing/icons/gen_viewport_icons.py.
lv_builtin_bundle(PaneForge kPaneForgeBuiltIn SOURCES lang/viewcursors.json lang/viewicons.json)

# The viewing area with its sub-areas and windows, the series areas'
# base, the image viewport with its frame and mouse, and the view commands
# they hand on.
target_sources(PaneForge PRIVATE
  viewing/viewcmd.cpp
  viewing/seriesarea.cpp
  viewing/seriesareawnd.cpp
  viewing/hanger.cpp
  viewing/viewingareahang.cpp
  viewing/viewingareapaging.cpp
  viewing/viewingarealayout.cpp
  viewing/viewingareakeys.cpp
  viewing/viewingarea.cpp
  viewing/viewingsubarea.cpp
  viewing/viewingareawnd.cpp
  viewing/viewport.cpp
  viewing/viewportlayout.cpp
  viewing/viewportpaint.cpp
  viewing/viewportmouse.cpp
  viewing/viewportcine.cpp
  viewing/viewportcmds.cpp
  viewing/viewportexport.cpp
  viewing/viewportmenu.cpp
  viewing/viewportannot.cpp
  viewing/viewportclip.cpp
  viewing/viewportcalib.cpp
  viewing/cinecontroller.cpp
  viewing/cinelink.cpp
  viewing/sliderctrl.cpp
)
# Print and copy ask for the export permission and write the audit trail.
target_link_libraries(PaneForge PUBLIC Authority)

# The zoom presets of the viewports' zoom submenu and the print dialog of
# their print command.
target_sources(PaneForge PRIVATE
  viewing/zoompresets.cpp
  viewing/printimage.cpp
)
# The print image dialog and its print-setup dialog driven by xdotool, and a
# sheet printed through the printer it holds, in the desktops' Xvfb program.
if(TARGET paneforge_desk_xvfb_tests)
  target_sources(paneforge_desk_xvfb_tests PRIVATE tests/printimage_xvfb_test.cpp)
  target_link_libraries(paneforge_desk_xvfb_tests PRIVATE Qt6::Widgets)
  # Printers are reached through the module the printing layer loads.
  lv_runtime_data(paneforge_desk_xvfb_tests $<TARGET_FILE:LvPlatformPrint>)
endif()

# The magnifying glass and its aerial view.
target_sources(PaneForge PRIVATE
  viewing/mgviewport.cpp
  viewing/magglass.cpp
)

# Sort keys, stacks, study information, the viewing manager and the
# mouse-click table without a display; the orders checked against pydicom,
# key notes against dciodvfy and dsrdump, the click table set with sqlite3.
lv_add_tests(paneforge_viewing_tests
  SOURCES
    tests/sortorder_test.cpp
    tests/sortpeer_test.cpp
    tests/contextstack_test.cpp
    tests/studyinfo_test.cpp
    tests/viewingmgr_test.cpp
    tests/mouseclick_test.cpp
    tests/viewcursors_test.cpp
    tests/zoompresets_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_viewing_tests)
  target_include_directories(paneforge_viewing_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_viewing_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_VIEWING_PEER="${CMAKE_CURRENT_SOURCE_DIR}/tests/viewing_peer.py"
    LV_VIEWING_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
  lv_runtime_data(paneforge_viewing_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformXml>
    $<TARGET_FILE:LvPlatformIcu>)
endif()

# Viewing areas and viewports over fixed screens without a display: sub-areas
# and their windows, button bars, the enabled flag read back with sqlite3,
# full screen, the viewport's messages and its mouse state machine on
# pydicom's CT slice.
lv_add_tests(paneforge_viewarea_tests
  SOURCES
    tests/viewingarea_test.cpp
    tests/viewport_test.cpp
    tests/hanging_test.cpp
    tests/cine_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_viewarea_tests)
  # Series and hanging: CT series made from pydicom's CT_small once per build tree.
  target_compile_definitions(paneforge_viewarea_tests PRIVATE LV_CT_SERIES_DIR="${CMAKE_BINARY_DIR}/test-data/ctseries"
    LV_CT_SERIES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_series.py"
    LV_ORIENTATION_PEER="${CMAKE_CURRENT_SOURCE_DIR}/tests/orientation_peer.py"
    LV_CINELINK_PEER="${CMAKE_CURRENT_SOURCE_DIR}/tests/cinelink_peer.py"
    LV_KEYNOTE_PROTOTYPE="${CMAKE_CURRENT_SOURCE_DIR}/tests/data/KeyNotePrototype.xml")
  target_include_directories(paneforge_viewarea_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_viewarea_tests PRIVATE LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}")
  lv_runtime_data(paneforge_viewarea_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endif()

# Viewport frames against committed pictures and a viewport driven by
# xdotool, on a real X display of two RandR monitors (Xvfb, label "xvfb").
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  add_executable(paneforge_viewport_xvfb_tests tests/viewport_xvfb_test.cpp tests/hanging_xvfb_test.cpp
    tests/cine_xvfb_test.cpp)
  target_sources(paneforge_viewport_xvfb_tests PRIVATE tests/magglass_xvfb_test.cpp)
  # The popup menu driven through its Qt menus; copy read back by xclip,
  # print read by poppler.
  target_sources(paneforge_viewport_xvfb_tests PRIVATE tests/viewportmenu_xvfb_test.cpp)
  # Annotations drawn, pasted and calibrated by xdotool; windows checked
  # against numpy over pydicom, the angiogram made by dcmodify.
  target_sources(paneforge_viewport_xvfb_tests PRIVATE tests/viewportannot_xvfb_test.cpp)
  target_include_directories(paneforge_viewport_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_link_libraries(paneforge_viewport_xvfb_tests PRIVATE PaneForge LvUiQt LvTestSupport GTest::gtest
    GTest::gtest_main Qt6::Widgets)
  target_compile_definitions(paneforge_viewport_xvfb_tests PRIVATE
    LV_VIEWAREA_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots" LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_CT_SERIES_DIR="${CMAKE_BINARY_DIR}/test-data/ctseries"
    LV_CT_SERIES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_series.py"
    LV_WINDOWED_PEER="${CMAKE_CURRENT_SOURCE_DIR}/tests/windowed_peer.py")
  lv_runtime_data(paneforge_viewport_xvfb_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformPrint>)
  # Three shards of the program, each on its own display: on a loaded
  # two-core machine the whole program outlasts any time-out that would
  # still catch a hang.
  foreach(shard RANGE 2)
    add_test(NAME paneforge_viewport_xvfb_tests_${shard}
      COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:paneforge_viewport_xvfb_tests>
        ${CMAKE_CURRENT_BINARY_DIR}/viewport_xvfb_${shard})
    set_tests_properties(paneforge_viewport_xvfb_tests_${shard} PROPERTIES LABELS xvfb TIMEOUT 900 ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root;GTEST_TOTAL_SHARDS=3;GTEST_SHARD_INDEX=${shard}")
  endforeach()
endif()
