# The hardening Debian gives its own programs (what dpkg-buildflags sets by
# default), for every target of the project: position-independent
# executables, a stack protector, checked string and memory functions,
# refused format-string holes, and a read-only relocation table bound at
# start. _FORTIFY_SOURCE needs the optimizer, so a Debug build goes without
# it (and stays quick to step through); every other build type has it all.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
# Release optimizes as dpkg-buildflags does, -O2: -O3 makes the programs
# larger, and GCC 12 warns falsely there (-Wrestrict) on adding strings up.
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
