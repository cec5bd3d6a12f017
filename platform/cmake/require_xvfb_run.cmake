# The drawing and end-to-end tests each start their own X server through xvfb-run. Without it they
# would be left out of the test run unseen, so the configure stops instead.
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message(FATAL_ERROR "xvfb-run not found: the drawing and end-to-end tests need it; run scripts/setup.sh (package xvfb)")
endif()

# A test program that draws in a real window: in an X server of its own, with Mesa's software GL.
function(add_window_test name target)
  add_test(NAME ${name} COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${target}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 400 ENVIRONMENT SDL_AUDIODRIVER=dummy)
endfunction()
