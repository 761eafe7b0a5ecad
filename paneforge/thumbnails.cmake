# The thumbnail index host: the RIS item both trees are seen through, the
# window that creates the thumbnail index control by its class and calls
# its members by dispatch id, and the settings handed to it.
target_sources(PaneForge PRIVATE
  viewing/thumbnails/risitem.cpp
  viewing/thumbnails/createctrlexception.cpp
  viewing/thumbnails/pictorialctrl.cpp
  viewing/thumbnails/pictorialsettings.cpp
  viewing/thumbnails/viewingdataprovider.cpp
  viewing/thumbnails/pictorialserieshook.cpp
  viewing/thumbnails/thumbsheetselector.cpp
  viewing/thumbnails/thumbsheetdelivery.cpp
)
