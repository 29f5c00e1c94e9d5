# sorv_room(target): publishes the folder of `target` as its room. Every
# include of the room's headers then names the room ("codec/cp932_codec.h"),
# and only targets that link `target` can reach them: the room's include path
# is a folder of its own in the build tree holding nothing but a link to the
# room, so no other room comes with it.
function(sorv_room target)
  get_filename_component(room ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(door ${PROJECT_BINARY_DIR}/rooms/${target})
  file(MAKE_DIRECTORY ${door})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${door}/${room} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${door})
  else()
    target_include_directories(${target} PUBLIC ${door})
  endif()
endfunction()
