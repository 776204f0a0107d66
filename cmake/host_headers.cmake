# The header-only libraries of this system (Debian's libcli11-dev and nlohmann-json3-dev) for a
# cross build: imported targets under their usual names, whose include folder holds links to
# their headers alone, so that no header of this system's C library reaches the target's build.
set(ZARQENTA_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ZARQENTA_HOST_HEADERS})

function(zarqenta_host_headers target folder)
  if(TARGET ${target})
    return()
  endif()
  if(NOT IS_DIRECTORY /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: install ${ARGN}")
  endif()
  if(NOT EXISTS ${ZARQENTA_HOST_HEADERS}/${folder})
    file(CREATE_LINK /usr/include/${folder} ${ZARQENTA_HOST_HEADERS}/${folder} SYMBOLIC)
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${ZARQENTA_HOST_HEADERS})
endfunction()

zarqenta_host_headers(CLI11::CLI11 CLI libcli11-dev)
zarqenta_host_headers(nlohmann_json::nlohmann_json nlohmann nlohmann-json3-dev)
set(CLI11_FOUND TRUE)
set(nlohmann_json_FOUND TRUE)
