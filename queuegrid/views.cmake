# views: the worklist views, their storage and manager, header data,
# filters and fonts, the wait panel, the tip window and the facade.
target_sources(QueueGrid PRIVATE
  control/wlview.cpp
  control/wlviewstore.cpp
  control/wlviewdefaults.cpp
  control/wlviewmgr.cpp
  control/wlwaitdlg.cpp
  control/wlfacade.cpp
  header/wlfilter.cpp
  header/wlfont.cpp
  header/wlfontlist.cpp
  header/wlheaderdata.cpp
  header/wltooltip.cpp)
target_link_libraries(QueueGrid PUBLIC OrderLinkListCtrl)

# The views over a RIS plug-in of the tests that offers lists, and the wait
# panel and tip window over Qt's offscreen platform.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  add_library(queuegrid_metalists MODULE tests/viewmetalists.cpp)
  target_link_libraries(queuegrid_metalists PRIVATE OrderLink)
  lv_add_tests(queuegrid_view_tests
    SOURCES tests/view_test.cpp tests/viewstore_test.cpp tests/viewui_test.cpp
    LIBS QueueGrid LvUiQt Qt6::Widgets)
  add_dependencies(queuegrid_view_tests queuegrid_metalists orderlink_scripted)
  target_include_directories(queuegrid_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/orderlink/tests)
  target_compile_definitions(queuegrid_view_tests PRIVATE
    QUEUEGRID_METALISTS="$<TARGET_FILE:queuegrid_metalists>" ORDERLINK_SCRIPTED="$<TARGET_FILE:orderlink_scripted>"
    LV_SCREENS_FILE="${LV_QUEUEGRID_SCREENS}" LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime"
    LV_VIEWKEY_FIXTURE="${CMAKE_CURRENT_SOURCE_DIR}/tests/viewkey_fixture.py")
endif()
