// ECutlineSetsType: which cutline sets a pinned viewport shows.
#pragma once

enum ECutlineSetsType : int { CUTLINE_SETS_NONE = 0, CUTLINE_SETS_FIRST_LAST = 1, CUTLINE_SETS_ALL = 2 };
