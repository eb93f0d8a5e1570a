# The desktop install, as a user gets it: `cmake --install` into a scratch prefix puts the game, its desktop
# entry, its icons and its metainfo where desktops look; the metainfo passes Debian's validator; and the
# installed binary runs 60 frames on SDL's dummy video driver and says its version.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DAPP_ID=... -DICON_SIZES="64;128" -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}${err}")
endif()

set(expected bin/qvr share/applications/${APP_ID}.desktop share/metainfo/${APP_ID}.metainfo.xml)
foreach(size ${ICON_SIZES})
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
endforeach()
foreach(f ${expected})
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

# Each theme icon is a PNG of its folder's size (the IHDR width and height, big-endian, from byte 16).
foreach(size ${ICON_SIZES})
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  file(READ "${icon}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${icon} is not a ${size}x${size} PNG (${signature}, ${width}x${height})")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/${APP_ID}.desktop" entry)
foreach(line "Exec=qvr" "Icon=${APP_ID}" "StartupWMClass=${APP_ID}")
  list(FIND entry "${line}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry has no line ${line}")
  endif()
endforeach()

find_program(APPSTREAMCLI appstreamcli)
if(NOT APPSTREAMCLI)
  message(FATAL_ERROR "appstreamcli is needed to check the metainfo: apt-get install appstream")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net "${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "appstreamcli validate failed:\n${out}${err}")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} "${PREFIX}/share/applications/${APP_ID}.desktop"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc OR out OR err)
    message(FATAL_ERROR "desktop-file-validate:\n${out}${err}")
  endif()
endif()

execute_process(COMMAND "${PREFIX}/bin/qvr" --version RESULT_VARIABLE rc OUTPUT_VARIABLE version)
if(rc OR NOT version MATCHES "^qvr [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "qvr --version gave (${rc}) '${version}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                        "XDG_DATA_HOME=${PREFIX}/data" "${PREFIX}/bin/qvr" --frames 60
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed qvr --frames 60 exited with ${rc}:\n${out}${err}")
endif()
if(NOT IS_DIRECTORY "${PREFIX}/data/qvr")
  message(FATAL_ERROR "the installed game made no data folder in ${PREFIX}/data")
endif()
message(STATUS "installed and ran: ${version}")
