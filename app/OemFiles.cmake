# The OEM key pair and the enciphered OEM files of both editions.
#
# A packager points ORB_OEM_PRIVATE_KEY at their own key; otherwise a key pair
# is made once in the build tree (never in the repository). Its public half is
# built into the program as the default of the "OemKey" system setting.
set(ORB_OEM_PRIVATE_KEY "" CACHE FILEPATH "Private RSA key (PEM) that enciphers OEM files; made in the build tree when empty")

set(oem_dir ${CMAKE_BINARY_DIR}/oem)
file(MAKE_DIRECTORY ${oem_dir})
if(ORB_OEM_PRIVATE_KEY)
  set(oem_key ${ORB_OEM_PRIVATE_KEY})
else()
  set(oem_key ${oem_dir}/oem-private.pem)
  add_custom_command(OUTPUT ${oem_key}
    COMMAND oemtool genkey ${oem_key}
    COMMENT "Making the OEM key pair")
endif()

set(oem_record ${oem_dir}/OemPublicKey.inc)
add_custom_command(OUTPUT ${oem_record}
  COMMAND oemtool keyrecord ${oem_key} ${oem_record}
  DEPENDS ${oem_key}
  COMMENT "Writing the OEM public key record")

# Program name → OEM source: the program finds "<its name>.exml" beside itself.
set(oem_outputs)
foreach(pair "orbelund:microscope" "stellune:astronomy")
  string(REPLACE ":" ";" parts ${pair})
  list(GET parts 0 program)
  list(GET parts 1 edition)
  set(out ${ORB_PROGRAM_DIR}/${program}.exml)
  add_custom_command(OUTPUT ${out}
    COMMAND oemtool encipher ${oem_key} ${CMAKE_SOURCE_DIR}/res/oem/${edition}.xml ${out}
    DEPENDS ${oem_key} ${CMAKE_SOURCE_DIR}/res/oem/${edition}.xml
    COMMENT "Enciphering the ${edition} OEM file")
  list(APPEND oem_outputs ${out})
endforeach()
add_custom_target(orb_oem_files ALL DEPENDS ${oem_outputs} ${oem_record})
