# The splash side files of both editions: res/splash pictures scrambled by splashtool into
# "<program name>.dis" beside the program.
set(splash_outputs)
foreach(pair "orbelund:microscope" "stellune:astronomy")
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 program)
  list(GET parts 1 edition)
  set(out ${ORB_PROGRAM_DIR}/${program}.dis)
  add_custom_command(OUTPUT ${out}
    COMMAND splashtool ${CMAKE_SOURCE_DIR}/res/splash/${edition}.svg ${out}
    DEPENDS splashtool ${CMAKE_SOURCE_DIR}/res/splash/${edition}.svg
    COMMENT "Making the ${edition} splash file")
  list(APPEND splash_outputs ${out})
endforeach()
add_custom_target(orb_splash_files ALL DEPENDS ${splash_outputs})
