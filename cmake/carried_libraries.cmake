# The libraries a portable branded file carries (zarqenta-brand build --portable): everything
# the viewer module and the Qt platform plugins for X11 and Wayland need beyond a desktop's
# baseline, found at build time by scripts/carried_libraries.py from what the loader resolves.
# The region lands next to zarqenta-brand, where the tool looks for it (and is installed in the
# library folder, where the installed tool and publisher look). The list of what it carries is written beside it.
find_program(ZARQENTA_PYTHON python3 REQUIRED)
find_program(ZARQENTA_XZ xz REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
set(zq_qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
# Chosen, not derived: the platforms (X11 and Wayland), the OpenGL integrations of xcb, the
# Wayland shell most compositors speak, its window decorations and its EGL buffers.
set(zq_carried_plugins
  platforms/libqxcb.so
  platforms/libqwayland-generic.so
  platforms/libqwayland-egl.so
  xcbglintegrations/libqxcb-glx-integration.so
  xcbglintegrations/libqxcb-egl-integration.so
  wayland-shell-integration/libxdg-shell.so
  wayland-decoration-client/libbradient.so
  wayland-graphics-integration-client/libqt-plugin-wayland-egl.so)
# What a desktop is taken to have (docs/portable.md): glibc, the C++ runtime, X11 and xcb's core
# libraries, OpenGL and EGL, fontconfig and freetype, GLib, D-Bus, xkbcommon. What these need
# themselves comes with them and is not carried either.
set(zq_baseline
  libc.so.6 libm.so.6 libpthread.so.0 libdl.so.2 librt.so.1 libresolv.so.2
  libstdc++.so.6 libgcc_s.so.1
  libX11.so.6 libxcb.so.1 libX11-xcb.so.1 libXext.so.6 libXrender.so.1 libXi.so.6
  libGL.so.1 libEGL.so.1 libfontconfig.so.1 libfreetype.so.6
  libglib-2.0.so.0 libgobject-2.0.so.0 libgio-2.0.so.0 libgmodule-2.0.so.0
  libdbus-1.so.3 libxkbcommon.so.0 libxkbcommon-x11.so.0)
# Qt Core needs zstd; the baseline brings it only through systemd's libsystemd under D-Bus,
# which a system without systemd lacks.
set(zq_carry_always libzstd.so.1)

set(zq_carried ${CMAKE_BINARY_DIR}/tools/brand/zarqenta-carried-libraries)
set(zq_args --module $<TARGET_FILE:zarqenta-viewer> --plugin-root ${zq_qt_plugins}
            --output ${zq_carried} --list ${zq_carried}.txt)
foreach(p IN LISTS zq_carried_plugins)
  list(APPEND zq_args --plugin ${p})
endforeach()
foreach(b IN LISTS zq_baseline)
  list(APPEND zq_args --baseline ${b})
endforeach()
foreach(b IN LISTS zq_carry_always)
  list(APPEND zq_args --carry-always ${b})
endforeach()
# The publisher's window is built beside the viewer, and finds the region beside itself too.
add_custom_command(OUTPUT ${zq_carried} ${zq_carried}.txt
  COMMAND ${ZARQENTA_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/carried_libraries.py ${zq_args}
  COMMAND ${CMAKE_COMMAND} -E create_symlink ${zq_carried}
          $<TARGET_FILE_DIR:zarqenta>/zarqenta-carried-libraries
  DEPENDS zarqenta-viewer ${CMAKE_SOURCE_DIR}/scripts/carried_libraries.py
  COMMENT "Collecting the libraries a portable file carries"
  VERBATIM)
add_custom_target(zq_carried_libraries ALL DEPENDS ${zq_carried})
install(FILES ${zq_carried} DESTINATION ${CMAKE_INSTALL_LIBDIR}/zarqenta COMPONENT publisher)
