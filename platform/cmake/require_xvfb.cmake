# The drawing and end-to-end tests each start their own X server (scripts/xserver.py runs Xvfb,
# which picks a free display itself). Without Xvfb they would be left out of the test run unseen,
# so the configure stops instead.
find_program(XVFB Xvfb)
if(NOT XVFB)
  message(FATAL_ERROR "Xvfb not found: the drawing and end-to-end tests need it; run scripts/setup.sh (package xvfb)")
endif()
find_program(WINDOW_TEST_PYTHON NAMES python3)
if(NOT WINDOW_TEST_PYTHON)
  message(FATAL_ERROR "python3 not found: the drawing and end-to-end tests need it; run scripts/setup.sh")
endif()

# A test program that draws in a real window: in an X server of its own, with Mesa's software GL.
function(add_window_test name target)
  add_test(NAME ${name}
           COMMAND ${WINDOW_TEST_PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../scripts/xserver.py $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 400 ENVIRONMENT SDL_AUDIODRIVER=dummy)
endfunction()
