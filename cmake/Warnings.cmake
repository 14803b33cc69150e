# Every target of the tree builds with the same strict warnings, as errors.
add_library(platform_warnings INTERFACE)
target_compile_options(platform_warnings INTERFACE
  -Wall -Wextra -Werror -Wshadow -Wformat=2 -Wno-format-nonliteral -Wundef
  -Wnon-virtual-dtor -Wcast-align -Wmissing-declarations)
