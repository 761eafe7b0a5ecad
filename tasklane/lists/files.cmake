# The plug-in entry, implementation object, list definitions and query
# preparation.
target_sources(TaskLane PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/querypreparation.cpp
)
