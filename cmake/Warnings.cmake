# Warnings are on for the project's own code and must stay clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual)
option(VESTREL_WERROR "Treat warnings as errors" ON)
if(VESTREL_WERROR)
  add_compile_options(-Werror)
endif()
