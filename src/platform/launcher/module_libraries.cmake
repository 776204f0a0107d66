# Writes the list of libraries a module needs, for the launcher's message on a machine that lacks
# them (missing_libraries.h): the module's own libraries and every library they pull in turn,
# found by the loader (ldd) on the build machine, each with the libraries of the list it needs
# itself (readelf -d). The C and C++ runtimes, which every Linux system has, are left out.
cmake_minimum_required(VERSION 3.25)
#   cmake -Dmodule=PATH -Doutput=FILE.cpp -P module_libraries.cmake
set(baseline "^(linux-vdso|ld-linux|libc|libm|libdl|libpthread|librt|libresolv|libstdc\\+\\+|libgcc_s)\\.so")

function(needed_of file out)
  execute_process(COMMAND readelf -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "readelf -d ${file} failed")
  endif()
  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]+\\]" lines "${dynamic}")
  set(names)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND ldd "${module}" OUTPUT_VARIABLE loaded RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${module} failed")
endif()
string(REPLACE "\n" ";" loaded "${loaded}")
set(sonames)
foreach(line IN LISTS loaded)
  if(line MATCHES "^[ \t]*([^ \t]+) => ([^ \t]+) ")
    set(soname "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(NOT soname MATCHES "${baseline}")
      list(APPEND sonames "${soname}")
      set(path_${soname} "${path}")
    endif()
  elseif(line MATCHES "=> not found")
    message(FATAL_ERROR "${module} needs a library this machine lacks: ${line}")
  endif()
endforeach()

needed_of("${module}" direct)
set(rows "")
# The module's own libraries first, in its order, then what they pull.
set(ordered)
foreach(name IN LISTS direct)
  if(name IN_LIST sonames)
    list(APPEND ordered "${name}")
  endif()
endforeach()
foreach(name IN LISTS sonames)
  if(NOT name IN_LIST ordered)
    list(APPEND ordered "${name}")
  endif()
endforeach()
foreach(soname IN LISTS ordered)
  needed_of("${path_${soname}}" needs)
  set(kept)
  foreach(name IN LISTS needs)
    if(name IN_LIST sonames)
      list(APPEND kept "${name}")
    endif()
  endforeach()
  list(JOIN kept " " kept)
  string(APPEND rows "    {\"${soname}\", \"${kept}\"},\n")
endforeach()

file(WRITE "${output}.new"
"// Written by module_libraries.cmake from ${module}: do not edit.\n\n"
"#include \"missing_libraries.h\"\n\n"
"namespace zarqenta::launcher {\n\n"
"namespace {\n"
"constexpr ModuleLibrary kLibraries[] = {\n${rows}};\n"
"}  // namespace\n\n"
"std::span<const ModuleLibrary> ViewerModuleLibraries() {\n  return kLibraries;\n}\n\n"
"}  // namespace zarqenta::launcher\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${output}.new" "${output}")
file(REMOVE "${output}.new")
