# dialogs: the dialogs that edit views (configuration, new view, filter,
# font condition, sort, query fields, column) and the command result
# dialog; their Xvfb checks.
target_sources(QueueGrid PRIVATE
  dialogs/dlgresult.cpp
  dialogs/dlgeditcolumn.cpp
  dialogs/dlgsortextended.cpp
  dialogs/dlgsortqueryfields.cpp
  dialogs/dlgviewadd.cpp
  dialogs/dlgviewfilter.cpp
  dialogs/dlgviewfont.cpp
  dialogs/dlgviewconfig.cpp)

if(LV_BUILD_TESTS AND TARGET LvUiQt)
  # The sort, query-field and column dialogs driven by xdotool.
  queuegrid_xvfb_program(queuegrid_sortdlg_xvfb_tests tests/sortdlg_xvfb_test.cpp)
  # The new-view, filter and font condition dialogs driven by xdotool.
  queuegrid_xvfb_program(queuegrid_viewdlg_xvfb_tests tests/viewdlg_xvfb_test.cpp)
  # The view configuration dialog driven by xdotool, the user layer read with sqlite3.
  queuegrid_xvfb_program(queuegrid_configdlg_xvfb_tests tests/configdlg_xvfb_test.cpp)
  # The command result dialog over the result items of a failed command.
  queuegrid_xvfb_program(queuegrid_resultdlg_xvfb_tests tests/resultdlg_xvfb_test.cpp)
endif()
