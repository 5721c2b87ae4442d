# oraven_embed_script(TARGET SCRIPT TITLE): compiles SCRIPT (UTF-8 in the repository) into
# TARGET as a Windows-1252 line array with the program title. The build fails with a clear
# message when the script does not fit in the program store.
function(oraven_embed_script target script title)
  get_filename_component(name ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND embed_script ${script} ${title} ${out}
    DEPENDS embed_script ${script}
    COMMENT "Embedding script ${script}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
