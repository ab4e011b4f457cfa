# cmake -DICONV=<iconv> -DVERSION=<x.y.z> -DSOURCE=<UTF-8 text> -DOUTPUT=<file> -P ToGbk.cmake
# Writes SOURCE as GBK with CRLF line ends, @VERSION@ replaced. Fails, leaving
# no OUTPUT, when SOURCE is not UTF-8 or holds a character GBK has not.
file(READ "${SOURCE}" text)
string(REPLACE "\r\n" "\n" text "${text}")  # a checkout with CRLF line ends
string(FIND "${text}" "\r" stray)
if(NOT stray EQUAL -1)
  message(FATAL_ERROR "${SOURCE}: a carriage return outside a line end")
endif()
if(NOT text MATCHES "\n$")
  message(FATAL_ERROR "${SOURCE}: the last line has no line end")
endif()
string(CONFIGURE "${text}" text @ONLY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}.utf8" "${text}")
file(REMOVE "${OUTPUT}")
# Plain iconv, no //TRANSLIT: a character without a GBK form is an error.
execute_process(COMMAND "${ICONV}" -f UTF-8 -t GBK "${OUTPUT}.utf8"
                OUTPUT_FILE "${OUTPUT}.gbk" ERROR_VARIABLE error RESULT_VARIABLE result)
file(REMOVE "${OUTPUT}.utf8")
if(NOT result EQUAL 0)
  file(REMOVE "${OUTPUT}.gbk")
  message(FATAL_ERROR "${SOURCE} does not convert to GBK: ${error}")
endif()
file(RENAME "${OUTPUT}.gbk" "${OUTPUT}")
