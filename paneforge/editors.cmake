# The editors of preference pages and module dialogs: the dynamic edit list
# of DICOM attributes, the value-list editors and the export dialog.
target_sources(PaneForge PRIVATE
  framework/dyneditlist.cpp
  framework/dynctrls.cpp
  framework/setgetdialog.cpp
  framework/listitems.cpp
  framework/minmaxnumber.cpp
  framework/listdiskfree.cpp
  framework/dlgexport.cpp
)

# Over Qt's offscreen platform (the two screens of the configuration tests):
# definitions written with sqlite3, pydicom's CT image read and written back.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  lv_add_tests(paneforge_editors_qt_tests SOURCES tests/dyneditlist_qt_test.cpp tests/valuelists_qt_test.cpp tests/dlgexport_qt_test.cpp
    LIBS PaneForge LvUiQt Qt6::Widgets Qt6::Test)
  target_include_directories(paneforge_editors_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests ${PROJECT_SOURCE_DIR}/modelcore/tests)
  target_compile_definitions(paneforge_editors_qt_tests PRIVATE LV_SCREENS_FILE="${LV_PANEFORGE_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime" LV_PYDICOM_PYTHON="${LV_PYDICOM_PYTHON}")
  lv_runtime_data(paneforge_editors_qt_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endif()

# The export dialog on a real display, driven by xdotool, in the desktops' Xvfb program.
if(TARGET paneforge_desk_xvfb_tests)
  find_package(Qt6 REQUIRED COMPONENTS Widgets)
  target_sources(paneforge_desk_xvfb_tests PRIVATE tests/dlgexport_xvfb_test.cpp)
  target_link_libraries(paneforge_desk_xvfb_tests PRIVATE Qt6::Widgets)
endif()
