# The plug-in entry, implementation object, list definitions and query
# preparation.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pluginentry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/implementation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defaultdefinitions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistitem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistpsl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistdwl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/metalistlvwl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/querypreparation.cpp
)
