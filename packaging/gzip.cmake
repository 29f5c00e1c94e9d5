# sorv_install_gzipped(FILE DESTINATION): builds FILE.gz beside FILE, which
# must lie in the build tree, and installs it to DESTINATION. Debian wants
# manual pages and changelogs compressed; -n leaves out the name and time,
# so the same file always packs to the same bytes.
include_guard(GLOBAL)

function(sorv_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
                     COMMAND gzip -9nkf ${file}
                     DEPENDS ${file}
                     VERBATIM)
  add_custom_target(gzip_${name} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()
