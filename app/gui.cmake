# Tagwright desktop program (Qt 6 Widgets).
#
# The windows are built into the static library tagwright_gui so that the
# program and the GUI tests construct exactly the same main window; the
# program itself is only main.cpp.
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCSCLITE REQUIRED IMPORTED_TARGET libpcsclite)

set(TAGWRIGHT_GUI_SOURCES
  shell/about_dlg.cpp
  shell/artwork.cpp
  shell/main_frame.cpp
  shell/message_boxes.cpp
  shell/reader_config_app.cpp
  shell/reader_config_view.cpp
  shell/view_base.cpp
  shell/wait_cursor.cpp
  shell/window_snap.cpp
  shell/window_snapper.cpp
  connection/comm_settings.cpp
  connection/connection_manager.cpp
  connection/device_scan.cpp
  connection/select_station_id.cpp
  connection/serial_tools.cpp
  connection/set_timeout.cpp
  controls/hex_combo_box.cpp
  controls/hex_edit.cpp
  controls/hex_text_filter.cpp
  controls/list_ctrl_edit_sub_item.cpp
  pages/focus_loss.cpp
  pages/page_controls.cpp
  pages/view_desfire.cpp
  pages/view_firmware.cpp
  pages/view_iso_commands.cpp
  pages/view_jewel_tag.cpp
  pages/view_key_management.cpp
  pages/view_ksw.cpp
  pages/view_my_ds.cpp
  pages/view_operations.cpp
  pages/view_ticketing.cpp
  pages/view_wiegand.cpp
  pcsc/view_7x40_rc632.cpp
  register/edit_register.cpp
  register/view_register.cpp
  settings/card_key_settings.cpp
  settings/page_section.cpp
  settings/reader_config_doc.cpp
  settings/settings_file_dialogs.cpp
  terminal/dialog_terminal.cpp
  terminal/log_view_file.cpp
  terminal/macro_definitions.cpp
  terminal/terminal_log.cpp
)

add_library(tagwright_gui STATIC ${TAGWRIGHT_GUI_SOURCES})
set_target_properties(tagwright_gui PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(tagwright_gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(tagwright_gui
  PUBLIC TAGWRIGHT_PRODUCT_NAME="${TAGWRIGHT_PRODUCT_NAME}" TAGWRIGHT_PRODUCT_VERSION="${PROJECT_VERSION}"
  PRIVATE TAGWRIGHT_MANUAL_DIR="${CMAKE_SOURCE_DIR}/docs/manual")
target_link_libraries(tagwright_gui PUBLIC tagwright_core readerlib Qt6::Widgets PRIVATE PkgConfig::PCSCLITE)

add_executable(tagwright main.cpp)
target_link_libraries(tagwright PRIVATE tagwright_gui)
set_target_properties(tagwright PROPERTIES AUTOMOC ON)

# The manual travels with the program: copied next to the binary at build
# time and installed beside it, where F1 looks first.
add_custom_command(TARGET tagwright POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/docs/manual $<TARGET_FILE_DIR:tagwright>/manual)
install(TARGETS tagwright RUNTIME DESTINATION bin)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/manual DESTINATION share/tagwright)

include(${CMAKE_CURRENT_SOURCE_DIR}/tests/gui/gui_tests.cmake)
