# The rapid review (skim section). Kept in its own block so other screens' sources merge beside it.
target_sources(velmarin_app PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RapidReviewSlideshow.cpp ${CMAKE_CURRENT_LIST_DIR}/RapidReviewView.cpp)
