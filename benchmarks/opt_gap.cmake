# The optimizer's optimality gap against a brute-force grid (a measurement,
# not a test): build/bin/opt_gap prints the table; `opt_gap FILE [EFFORT]`
# times one household's search.
add_executable(opt_gap ${CMAKE_CURRENT_LIST_DIR}/opt_gap.cpp)
target_link_libraries(opt_gap PRIVATE tr_opt)
