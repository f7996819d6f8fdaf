// Global definitions of the debugging aids: the names of the search states,
// printed in the debug texts of search frames ("%E", "%R") and by
// search_state_string.
#include "kova.h"

const char search_state_str[SEARCH_STATE_COUNT][32] = {"SEARCH_START",
                                                       "SEARCH_NULL_1",
                                                       "SEARCH_IID",
                                                       "SEARCH_JOIN",
                                                       "SEARCH_1",
                                                       "SEARCH_2",
                                                       "SEARCH_3",
                                                       "SEARCH_4",
                                                       "QSEARCH_START",
                                                       "QSEARCH_1",
                                                       "SEARCH_STOP",
                                                       "SEARCH_WAIT",
                                                       "SEARCH_CHILD_RETURN",
                                                       "SEARCH_PARK",
                                                       "SEARCH_RETURN",
                                                       "SEARCH_ROOT_RETURN"};
