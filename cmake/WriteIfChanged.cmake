# Writes a file generated at configure time only when its text changes: a file rewritten at every
# configure gets a new time stamp, and everything compiled from it (or depending on it) is built
# again although nothing changed.
function(vorlax_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old_content)
    if(old_content STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()
