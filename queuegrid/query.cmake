# query: the query row's and the query dialog's field editors, the query
# dialog with its kept query; their Xvfb checks.
target_sources(QueueGrid PRIVATE
  header/wlqueryctrl.cpp
  header/wlquerydate.cpp
  dialogs/dlgquery.cpp
  dialogs/querykeeper.cpp)

if(LV_BUILD_TESTS AND TARGET LvUiQt)
  # Dates and names typed into the query row (de_DE, en_US) and the query
  # dialog's editors, driven by xdotool.
  queuegrid_xvfb_program(queuegrid_query_xvfb_tests tests/queryrow_xvfb_test.cpp tests/querydlg_xvfb_test.cpp)
endif()
