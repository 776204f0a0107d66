# Writes one manual page from its template: @VERSION@ and, where the template has them, the part
# the programs define (@KEYS@, @OPTIONS@, printed by zarqenta-manual), then its gzip -9n form,
# the form a package installs. Run as: cmake -Dtemplate=IN -Dpage=OUT -Dversion=V
# [-Dgenerator=EXE -Dpart=keys|brand -Dplaceholder=@NAME@] -Dgzip=GZIP -P manual_page.cmake
file(READ "${template}" text)
string(REPLACE "@VERSION@" "${version}" text "${text}")
if(generator)
  execute_process(COMMAND "${generator}" "${part}" OUTPUT_VARIABLE generated
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${generator} ${part} failed (${status})")
  endif()
  string(REGEX REPLACE "\n$" "" generated "${generated}")
  string(REPLACE "${placeholder}" "${generated}" text "${text}")
endif()
file(WRITE "${page}" "${text}")
execute_process(COMMAND "${gzip}" -9 -n -c "${page}" OUTPUT_FILE "${page}.gz"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip of ${page} failed (${status})")
endif()
