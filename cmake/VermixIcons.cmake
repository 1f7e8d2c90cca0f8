# Interface symbols: the rows `{"symbol", "bootstrap"},` of the table in src/Views/DesignSystem/Icons.cpp name
# the Bootstrap icons the screens draw. Those SVG files are copied from the system's bootstrap-icons
# package into the build tree and compiled into vermix_ui's resources under ":/icons/".
# Include after vermix_ui is defined.

set(VERMIX_BOOTSTRAP_ICONS_DIR /usr/share/bootstrap-icons/svg
  CACHE PATH "Folder holding the SVG files of the bootstrap-icons package")

set(_vermix_icon_table ${CMAKE_SOURCE_DIR}/src/Views/DesignSystem/Icons.cpp)
set(_vermix_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_vermix_icon_table})

set(_vermix_icon_row "^[ \t]*\\{\"[a-z0-9.]+\", *\"([a-z0-9-]+)\"\\},")
file(STRINGS ${_vermix_icon_table} _vermix_icon_rows REGEX "${_vermix_icon_row}")
if(NOT _vermix_icon_rows)
  message(FATAL_ERROR "No symbol rows found in ${_vermix_icon_table}")
endif()

set(_vermix_icon_files)
foreach(_row IN LISTS _vermix_icon_rows)
  string(REGEX REPLACE "${_vermix_icon_row}.*" "\\1" _name "${_row}")
  set(_file ${_vermix_icon_dir}/${_name}.svg)
  if(_file IN_LIST _vermix_icon_files)
    continue()
  endif()
  set(_source ${VERMIX_BOOTSTRAP_ICONS_DIR}/${_name}.svg)
  if(NOT EXISTS ${_source})
    message(FATAL_ERROR "Bootstrap icon '${_name}' not found in ${VERMIX_BOOTSTRAP_ICONS_DIR} "
      "(install the bootstrap-icons package: scripts/install-deps.sh)")
  endif()
  configure_file(${_source} ${_file} COPYONLY)
  list(APPEND _vermix_icon_files ${_file})
endforeach()

qt_add_resources(vermix_ui vermix_icons
  PREFIX /icons
  BASE ${_vermix_icon_dir}
  FILES ${_vermix_icon_files})
