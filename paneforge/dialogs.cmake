# Small shared dialogs: the text entry of annotation texts, the script
# editor, the wait dialog a worker may close, the hyperlink control and the
# choice of the frames a cine plays.
target_sources(PaneForge PRIVATE
  framework/dlgtagcine.cpp
  framework/dlginputtext.cpp
  framework/dlgscriptedit.cpp
  framework/uiwaitdlg.cpp
  framework/hyperlink.cpp
)
target_link_libraries(PaneForge PUBLIC TagStream MacroHost)

# Over Qt's offscreen platform (the screens of the configuration tests): the
# character-set check of the text entry, the script editor's fault marks on
# the real JScript engine, a wait dialog closed by a worker, a link clicked.
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  lv_add_tests(paneforge_dialogs_qt_tests SOURCES tests/smalldialogs_qt_test.cpp
    LIBS PaneForge LvUiQt Qt6::Widgets Qt6::Test)
  target_include_directories(paneforge_dialogs_qt_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  target_compile_definitions(paneforge_dialogs_qt_tests PRIVATE LV_SCREENS_FILE="${LV_PANEFORGE_SCREENS}"
    LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
  lv_runtime_data(paneforge_dialogs_qt_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)

  # The same under ThreadSanitizer (label "tsan"): the wait dialog closed by a worker.
  if(LV_TSAN)
    add_executable(paneforge_dialogs_tsan_tests tests/smalldialogs_qt_test.cpp)
    target_include_directories(paneforge_dialogs_tsan_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
      ${PROJECT_SOURCE_DIR}/widgetry/tests)
    target_compile_definitions(paneforge_dialogs_tsan_tests PRIVATE LV_SCREENS_FILE="${LV_PANEFORGE_SCREENS}"
      LV_RUNTIME_DIR="${CMAKE_CURRENT_BINARY_DIR}/runtime")
    target_link_libraries(paneforge_dialogs_tsan_tests PRIVATE PaneForge LvUiQt LvTestSupport Qt6::Widgets Qt6::Test
      GTest::gtest GTest::gtest_main)
    lv_runtime_data(paneforge_dialogs_tsan_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
    lv_discover_tests(paneforge_dialogs_tsan_tests TEST_PREFIX "tsan:" WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      PROPERTIES LABELS tsan ENVIRONMENT
      "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/platform/tests/qt_tsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  endif()

  # The script editor on a real X display (Xvfb, label "xvfb"), compared
  # with its reference picture.
  add_executable(paneforge_scriptedit_shot tests/scriptedit_shot_main.cpp)
  target_link_libraries(paneforge_scriptedit_shot PRIVATE PaneForge LvUiQt)
  add_test(NAME paneforge_scriptedit_shot.EditorMatchesItsReferencePicture
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:paneforge_scriptedit_shot>
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/scriptedit.png ${CMAKE_CURRENT_BINARY_DIR}/scriptedit_shot
      "Edit Script")
  set_tests_properties(paneforge_scriptedit_shot.EditorMatchesItsReferencePicture PROPERTIES LABELS xvfb
    TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  # The same program shows the print image dialog's template.
  add_test(NAME paneforge_scriptedit_shot.PrintImageDialogMatchesItsReferencePicture
    COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/ui_shot.sh $<TARGET_FILE:paneforge_scriptedit_shot>
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/printimage.png ${CMAKE_CURRENT_BINARY_DIR}/printimage_shot
      "Print Image" print)
  set_tests_properties(paneforge_scriptedit_shot.PrintImageDialogMatchesItsReferencePicture PROPERTIES LABELS xvfb
    TIMEOUT 120 ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp;LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
endif()

# The cine-frame tagging dialog on a real display, driven by xdotool, in the
# desktops' Xvfb program; the cine's frames come from the display engine's
# test images.
if(TARGET paneforge_desk_xvfb_tests)
  target_sources(paneforge_desk_xvfb_tests PRIVATE tests/tagcine_xvfb_test.cpp)
  target_include_directories(paneforge_desk_xvfb_tests PRIVATE ${PROJECT_SOURCE_DIR}/pixelvane/tests)
endif()
