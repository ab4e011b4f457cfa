# Run by CPack before it packs. libarchive reads and stores file names in the
# locale's encoding and, in one without UTF-8, cannot even find 使用说明.txt
# ("Can't lstat"): say what to do instead.
set(zn_locale "$ENV{LC_ALL}")
foreach(variable LC_CTYPE LANG)
  if(zn_locale STREQUAL "")
    set(zn_locale "$ENV{${variable}}")
  endif()
endforeach()
string(TOLOWER "${zn_locale}" zn_locale)
if(NOT zn_locale MATCHES "utf-?8")
  message(FATAL_ERROR "The release archive needs a UTF-8 locale (the locale is \"${zn_locale}\"): "
                      "cmake --build --preset win64-release, or set LC_ALL=C.UTF-8")
endif()
