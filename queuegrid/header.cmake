# header: the column header strip's headers, their sort marks, menus and
# column commands; the columns' Xvfb checks (rows, header, caption line).
target_sources(QueueGrid PRIVATE
  header/wlheader.cpp)

if(LV_BUILD_TESTS AND TARGET LvUiQt)
  # Rows against committed pictures, the header driven by xdotool, the caption line.
  queuegrid_xvfb_program(queuegrid_columns_xvfb_tests tests/rows_xvfb_test.cpp tests/header_xvfb_test.cpp
    tests/caption_xvfb_test.cpp)
endif()
