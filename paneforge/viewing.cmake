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
  viewing/studyinfo.cpp
  viewing/viewingmgr.cpp
  viewing/annotclipboard.cpp
  viewing/mouseclickmgr.cpp
  viewing/viewcursors.cpp
)
# The viewports' cursors, drawn by viewing/cursors/gen_cursors.py.
lv_builtin_bundle(PaneForge kPaneForgeBuiltIn SOURCES lang/viewcursors.json)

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
