# Tests that run under Wine share the machinery set up here: CTest's "wine"
# fixture prepares one Wine prefix for the build folder, and each test runs
# in one of QUORVEL_WINE_SLOTS slots, each a copy of that prefix with its
# own X display and wineserver (tools/wine-session). CTest hands out the
# slots as resources (wine-slots.json, named by the windows test preset), so
# `ctest -j N` runs up to that many Wine tests side by side and never two in
# one slot. A test that shares something beyond its slot says so with a
# RESOURCE_LOCK of its own.

set(QUORVEL_WINE_SLOTS 3 CACHE STRING "Wine tests that CTest runs side by side (one slot each)")
set(QUORVEL_WINE_STATE ${PROJECT_BINARY_DIR}/wine)

if(WIN32)
    set(slots)
    foreach(slot RANGE 1 ${QUORVEL_WINE_SLOTS})
        list(APPEND slots "{\"id\": \"${slot}\", \"slots\": 1}")
    endforeach()
    list(JOIN slots ", " slots)
    file(WRITE ${PROJECT_BINARY_DIR}/wine-slots.json.new
         "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"wine\": [${slots}]}]}\n")
    file(COPY_FILE ${PROJECT_BINARY_DIR}/wine-slots.json.new ${PROJECT_BINARY_DIR}/wine-slots.json
         ONLY_IF_DIFFERENT)
    file(REMOVE ${PROJECT_BINARY_DIR}/wine-slots.json.new)
endif()

# A test that runs under Wine: it needs the prepared prefix and one slot
# (tools/wine-run and the end-to-end scripts find the slot that CTest gave
# the test in CTEST_RESOURCE_GROUP_0_WINE).
function(quorvel_wine_test_properties name)
    set_tests_properties(${name} PROPERTIES
        FIXTURES_REQUIRED wine
        RESOURCE_GROUPS wine:1
        ENVIRONMENT "QUORVEL_WINE_STATE=${QUORVEL_WINE_STATE};WINEDEBUG=-all"
        TIMEOUT 600)
endfunction()
