# The thumbnail index host: the RIS item both trees are seen through, the
# window that creates the thumbnail index control by its class and calls
# its members by dispatch id, and the settings handed to it.
target_sources(PaneForge PRIVATE
  viewing/thumbnails/risitem.cpp
  viewing/thumbnails/createctrlexception.cpp
  viewing/thumbnails/pictorialctrl.cpp
  viewing/thumbnails/pictorialsettings.cpp
  viewing/thumbnails/viewingdataprovider.cpp
  viewing/thumbnails/pictorialserieshook.cpp
  viewing/thumbnails/thumbsheetselector.cpp
  viewing/thumbnails/thumbsheetdelivery.cpp
)

# The thumbnail index's texts in each language of the program's bundles,
# the translation files the settings name beside the program (the
# application data location), made from their sources and checked against
# the control's menus: a language without its file would show the menus'
# text ids.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(lv_thumbsheet_tmx_files)
foreach(lang en-us de-de)
  set(lv_thumbsheet_tmx "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ThumbSheet_${lang}.xml")
  add_custom_command(OUTPUT "${lv_thumbsheet_tmx}"
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/scripts/gen_tmx.py" "${lv_thumbsheet_tmx}"
      "${CMAKE_CURRENT_SOURCE_DIR}/lang/thumbsheet-${lang}.json" "${PROJECT_SOURCE_DIR}/thumbsheet/lang/menus.json"
    DEPENDS "${PROJECT_SOURCE_DIR}/scripts/gen_tmx.py" "${CMAKE_CURRENT_SOURCE_DIR}/lang/thumbsheet-${lang}.json"
      "${PROJECT_SOURCE_DIR}/thumbsheet/lang/menus.json"
    COMMENT "Thumbnail index translation ThumbSheet_${lang}.xml"
    VERBATIM)
  list(APPEND lv_thumbsheet_tmx_files "${lv_thumbsheet_tmx}")
endforeach()
add_custom_target(PaneForge_thumbsheet_tmx ALL DEPENDS ${lv_thumbsheet_tmx_files})
add_dependencies(PaneForge PaneForge_thumbsheet_tmx)

# The RIS item over both trees; the control window and the settings against
# a recording stand-in registered under the control's ProgID (calls by
# dispatch id with their arguments, events to the parent's handlers).
if(LV_BUILD_TESTS)
  add_library(LvTestThumbDouble MODULE tests/thumbdouble.cpp)
  set_target_properties(LvTestThumbDouble PROPERTIES PREFIX "lib" CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(LvTestThumbDouble PRIVATE LvUiCore)
endif()
lv_add_tests(paneforge_thumbs_tests
  SOURCES
    tests/pictorial_test.cpp
    tests/risitem_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_thumbs_tests)
  target_include_directories(paneforge_thumbs_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_thumbs_tests PRIVATE LV_THUMB_DOUBLE="$<TARGET_FILE:LvTestThumbDouble>")
  add_dependencies(paneforge_thumbs_tests LvTestThumbDouble)
  lv_runtime_data(paneforge_thumbs_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The selector against the same stand-in, fed by a provider over loaded
# studies; and over the reading screen's provider with CT series made from
# pydicom's CT_small (sorting from the menu, undo, the viewports' selection).
lv_add_tests(paneforge_thumbsheet_tests SOURCES tests/thumbsheet_test.cpp LIBS PaneForge)
if(TARGET paneforge_thumbsheet_tests)
  target_include_directories(paneforge_thumbsheet_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_thumbsheet_tests PRIVATE LV_THUMB_DOUBLE="$<TARGET_FILE:LvTestThumbDouble>"
    LV_CT_SERIES_DIR="${CMAKE_BINARY_DIR}/test-data/ctseries" LV_CT_SERIES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_series.py"
    LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}" LV_ICONWINDOW_PEER="${CMAKE_CURRENT_SOURCE_DIR}/tests/iconwindow_peer.py")
  add_dependencies(paneforge_thumbsheet_tests LvTestThumbDouble)
  lv_runtime_data(paneforge_thumbsheet_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endif()

# The selector with the real control, docked on a desktop window of a real X
# display (Xvfb, label "xvfb"): its grab against a committed picture.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_xvfb_test(paneforge_thumbsheet_xvfb_tests SOURCES tests/thumbsheet_xvfb_test.cpp LIBS PaneForge
    WORKDIR ${CMAKE_CURRENT_BINARY_DIR}/thumbsheet_xvfb)
  target_include_directories(paneforge_thumbsheet_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_thumbsheet_xvfb_tests PRIVATE LV_THUMBSHEET_MODULE="$<TARGET_FILE:ThumbSheet>"
    LV_THUMBSHEET_SHOTS="${CMAKE_CURRENT_SOURCE_DIR}/tests/shots" LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}"
    LV_CT_SERIES_DIR="${CMAKE_BINARY_DIR}/test-data/ctseries" LV_CT_SERIES_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/ct_series.py")
  add_dependencies(paneforge_thumbsheet_xvfb_tests ThumbSheet)
  lv_runtime_data(paneforge_thumbsheet_xvfb_tests $<TARGET_FILE:LvPlatformSqlite>)
endif()

# The control window on a real display in the desktops' Xvfb program: the
# real control registered by its module's export (its translation file from
# the control's tests), and the stand-in counting its paints.
if(TARGET paneforge_desk_xvfb_tests)
  target_sources(paneforge_desk_xvfb_tests PRIVATE tests/pictorial_xvfb_test.cpp)
  target_compile_definitions(paneforge_desk_xvfb_tests PRIVATE
    LV_THUMBSHEET_MODULE="$<TARGET_FILE:ThumbSheet>"
    LV_THUMBSHEET_TMX="${PROJECT_SOURCE_DIR}/thumbsheet/tests/data/thumbsheet.tmx"
    LV_THUMB_DOUBLE="$<TARGET_FILE:LvTestThumbDouble>")
  add_dependencies(paneforge_desk_xvfb_tests ThumbSheet LvTestThumbDouble)
endif()
