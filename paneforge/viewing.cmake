# The viewing data of the reading screen: image sort orders, context stacks,
# the study information with its local presentation-state group, the
# viewing manager and the annotation clipboard.
target_sources(PaneForge PRIVATE
  viewing/sortorder.cpp
  viewing/seriessortinfo.cpp
  viewing/stackdescriptor.cpp
  viewing/contextpool.cpp
  viewing/contextstack.cpp
  viewing/localpsgroup.cpp
  viewing/studyinfo.cpp
  viewing/viewingmgr.cpp
  viewing/annotclipboard.cpp
)
