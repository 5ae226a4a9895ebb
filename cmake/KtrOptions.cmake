# Warnings and sanitizers for every target of the project.
if(MSVC)
  add_compile_options(/W4)
else()
  add_compile_options(-Wall -Wextra)
endif()

if(KTR_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KTR_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KTR_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KTR_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(WIN32 AND NOT MSVC)
  # One self-contained .exe: no libwinpthread/libstdc++ DLLs to ship beside it.
  add_link_options(-static)
endif()
