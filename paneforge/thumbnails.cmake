# The thumbnail index host: the RIS item both trees are seen through, the
# window that creates the thumbnail index control by its class and calls
# its members by dispatch id, and the settings handed to it.
target_sources(PaneForge PRIVATE
  viewing/thumbnails/risitem.cpp
  viewing/thumbnails/createctrlexception.cpp
  viewing/thumbnails/pictorialctrl.cpp
  viewing/thumbnails/pictorialsettings.cpp
)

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
