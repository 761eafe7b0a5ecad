# The worklist control window, its list-event processing, the column header
# strip and the caption line.
target_sources(QueueGrid PRIVATE
  control/queuegrid.cpp
  control/queuegridevents.cpp
  header/wlheaderctrl.cpp
  header/wlcaption.cpp
)
