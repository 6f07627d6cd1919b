# quorvane_add_test(<name> SOURCES ... LIBS ... [GUI] [SERIAL] [FIXTURES ...] [LABELS ...])
# One GoogleTest executable per source folder. Every test runs offscreen inside a fresh
# temporary station (see tests/support); FIXTURES names the loopback services it needs.
# SERIAL runs its tests one at a time with nothing else of the suite beside them: for the
# few that play through the sound server in real time, which a busy machine can starve.
include(GoogleTest)

function(quorvane_add_test name)
    cmake_parse_arguments(T "GUI;SERIAL" "" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_GUI)
        target_link_libraries(${name} PRIVATE quorvane_test_main_gui)
    else()
        target_link_libraries(${name} PRIVATE quorvane_test_main)
    endif()
    target_link_libraries(${name} PRIVATE ${T_LIBS})
    set(env "QT_QPA_PLATFORM=offscreen")
    foreach(fixture IN LISTS T_FIXTURES)
        get_property(service_env GLOBAL PROPERTY QUORVANE_SERVICE_ENV_${fixture})
        list(APPEND env ${service_env})
    endforeach()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30)
    # gtest_discover_tests flattens list-valued PROPERTIES (two variables in ENVIRONMENT, two
    # fixtures), so the properties go on the discovered tests from a script of our own that
    # CTest reads after the discovery's, where ${name}_TESTS lists them.
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
    set(properties "ENVIRONMENT [==[${env}]==] TIMEOUT 120")
    if(T_FIXTURES)
        string(APPEND properties " FIXTURES_REQUIRED [==[${T_FIXTURES}]==]")
    endif()
    if(T_LABELS)
        string(APPEND properties " LABELS [==[${T_LABELS}]==]")
    endif()
    if(T_SERIAL)
        string(APPEND properties " RUN_SERIAL TRUE")
    endif()
    file(WRITE "${script}" "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ${properties})\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# quorvane_add_service(<fixture> SCRIPT <file> [ENV VAR=value ...])
# A real service on loopback for the tests that name <fixture>: `<script> start <dir>` runs
# before the first of them and `<script> stop <dir>` after the last. <dir> is the service's
# own folder in the build tree; ENV (which may use @DIR@) reaches every test that needs it.
function(quorvane_add_service fixture)
    cmake_parse_arguments(S "" "SCRIPT" "ENV" ${ARGN})
    set(dir ${CMAKE_BINARY_DIR}/test-services/${fixture})
    add_test(NAME ${fixture}.start COMMAND ${S_SCRIPT} start ${dir})
    add_test(NAME ${fixture}.stop COMMAND ${S_SCRIPT} stop ${dir})
    set_tests_properties(${fixture}.start PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 60)
    set_tests_properties(${fixture}.stop PROPERTIES FIXTURES_CLEANUP ${fixture} TIMEOUT 60)
    set(env "")
    foreach(item IN LISTS S_ENV)
        string(REPLACE "@DIR@" "${dir}" item "${item}")
        list(APPEND env "${item}")
    endforeach()
    set_property(GLOBAL PROPERTY QUORVANE_SERVICE_ENV_${fixture} "${env}")
endfunction()
