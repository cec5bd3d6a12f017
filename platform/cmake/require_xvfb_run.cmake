# The drawing and end-to-end tests each start their own X server through xvfb-run. Without it they
# would be left out of the test run unseen, so the configure stops instead.
find_program(XVFB_RUN xvfb-run)
if(NOT XVFB_RUN)
  message(FATAL_ERROR "xvfb-run not found: the drawing and end-to-end tests need it; run scripts/setup.sh (package xvfb)")
endif()
