# Undoable view commands: the idle-time command processor, the display and
# annotation commands with the one-step undo slot, and macro commands that
# spread one action over many images, synchronously or on a worker thread
# behind a wait dialog.
target_sources(PaneForge PRIVATE
  framework/idlecmdprocessor.cpp
  viewing/viewcmds.cpp
  viewing/viewcmdkeyimage.cpp
  viewing/viewannotcmds.cpp
  viewing/viewmacro.cpp
  viewing/viewmacroasync.cpp
)

# The idle processor under a real idle loop, and the commands through a real
# viewport, viewing manager and processor over fixed screens, pydicom's CT
# slice as the picture.
lv_add_tests(paneforge_viewcmd_tests
  SOURCES
    tests/idlecmd_test.cpp
    tests/viewcmd_test.cpp
    tests/viewportcmds_test.cpp
  LIBS PaneForge)
if(TARGET paneforge_viewcmd_tests)
  target_include_directories(paneforge_viewcmd_tests PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
    ${PROJECT_SOURCE_DIR}/widgetry/tests)
  lv_runtime_data(paneforge_viewcmd_tests $<TARGET_FILE:LvPlatformSqlite> $<TARGET_FILE:LvPlatformIcu>)
endif()

# Asynchronous macros on a real X display (Xvfb, label "xvfb"): Cancel
# clicked by xdotool while the third of five commands runs, and a failing
# third command; the same under ThreadSanitizer (labels "tsan" and "xvfb").
if(LV_BUILD_TESTS AND TARGET LvUiQt)
  foreach(kind xvfb tsan)
    if(kind STREQUAL "tsan" AND NOT LV_TSAN)
      continue()
    endif()
    set(target paneforge_viewmacro_${kind}_tests)
    add_executable(${target} tests/viewmacro_xvfb_test.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/basecraft/tests
      ${PROJECT_SOURCE_DIR}/widgetry/tests)
    target_link_libraries(${target} PRIVATE PaneForge LvUiQt LvTestSupport GTest::gtest GTest::gtest_main
      Qt6::Widgets)
    lv_runtime_data(${target} $<TARGET_FILE:LvPlatformSqlite>)
    set(name ${target})
    set(labels xvfb)
    set(env "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/platform/tests/xcb_lsan.supp")
    if(kind STREQUAL "tsan")
      set(name tsan.paneforge_viewmacro_xvfb_tests)
      set(labels "tsan;xvfb")
      set(env "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/platform/tests/qt_tsan.supp")
    endif()
    add_test(NAME ${name}
      COMMAND sh ${PROJECT_SOURCE_DIR}/platform/tests/xvfb_monitors.sh $<TARGET_FILE:${target}>
        ${CMAKE_CURRENT_BINARY_DIR}/viewmacro_${kind})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 180 ENVIRONMENT
      "${env};LUMIVUE_ROOT=${CMAKE_BINARY_DIR}/test-root")
  endforeach()
endif()
