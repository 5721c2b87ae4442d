// The magnified line and the screen review live in console/magnified_line.cpp and
// console/screen_review.cpp.
#include "console/review_hooks.hpp"
