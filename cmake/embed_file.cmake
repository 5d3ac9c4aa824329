# cmake -DIN=<file> -DOUT=<source> -DNS=<namespace> -DSYM=<symbol> -P embed_file.cmake
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Generated from ${IN}; do not edit.\n#include <string_view>\nnamespace ${NS} {\nnamespace {\nconstexpr char data[] = {\n${bytes}'\\0'};\n}\nextern const std::string_view ${SYM};\nconst std::string_view ${SYM}{data, ${size}};\n}\n")
file(RENAME ${OUT}.tmp ${OUT})
