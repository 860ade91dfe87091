# GUI tests (Qt Test). Each test file is its own executable and ctest test,
# run on the offscreen platform; the end-to-end ones drive the program
# against tagwright-sim over a pseudo-terminal.
add_library(tagwright_gui_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/gui_test_support.cpp)
target_include_directories(tagwright_gui_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tagwright_gui_test_support PUBLIC tagwright_gui Qt6::Test)

# Waits inside the tests are bounded by the protocol's own time-outs; the
# end-to-end tests open and close readers many times.
set(TAGWRIGHT_GUI_TEST_TIMEOUT 60)
set(TAGWRIGHT_GUI_E2E_TEST_TIMEOUT 240)

function(tagwright_gui_test name timeout)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE tagwright_gui_test_support ${ARGN})
  add_test(NAME gui.${name} COMMAND ${name})
  set_tests_properties(gui.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${timeout})
endfunction()

tagwright_gui_test(tst_hex_controls ${TAGWRIGHT_GUI_TEST_TIMEOUT})
tagwright_gui_test(tst_window_snap ${TAGWRIGHT_GUI_TEST_TIMEOUT})
tagwright_gui_test(tst_terminal_log ${TAGWRIGHT_GUI_TEST_TIMEOUT})
tagwright_gui_test(tst_connection_dialogs ${TAGWRIGHT_GUI_TEST_TIMEOUT})
tagwright_gui_test(tst_macro_definitions ${TAGWRIGHT_GUI_TEST_TIMEOUT})

tagwright_gui_test(tst_main_window ${TAGWRIGHT_GUI_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_connection ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_terminal ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_macro_handover ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_register_page ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_register_window ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_operations ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
tagwright_gui_test(tst_settings ${TAGWRIGHT_GUI_E2E_TEST_TIMEOUT} tagwright_simtesting)
