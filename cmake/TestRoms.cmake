# Test ROMs are 65816 assembly in the repo; ca65/ld65 turn them into 64 KB LoROM images at build
# time. zofnel_add_test_rom(NAME SOURCE) gives ${CMAKE_BINARY_DIR}/roms/NAME.sfc and a target
# rom_NAME that test executables can depend on.
function(zofnel_add_test_rom name source)
  if(NOT CA65 OR NOT LD65)
    message(FATAL_ERROR "ca65/ld65 (Debian package cc65) are needed to assemble the test ROMs")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/roms)
  set(obj ${dir}/${name}.o)
  set(rom ${dir}/${name}.sfc)
  get_filename_component(src ${source} ABSOLUTE)
  file(GLOB includes ${CMAKE_SOURCE_DIR}/tests/roms/*.inc)
  add_custom_command(
    OUTPUT ${rom}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CA65} --cpu 65816 -I ${CMAKE_SOURCE_DIR}/tests/roms -o ${obj} ${src}
    COMMAND ${LD65} -C ${CMAKE_SOURCE_DIR}/tests/roms/lorom.cfg -o ${rom} ${obj}
    DEPENDS ${src} ${CMAKE_SOURCE_DIR}/tests/roms/lorom.cfg ${includes}
    COMMENT "Assembling test ROM ${name}")
  add_custom_target(rom_${name} ALL DEPENDS ${rom})
endfunction()
