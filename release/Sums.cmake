# cmake -DFOLDER=<release files> -P Sums.cmake
# Writes FOLDER/SHA256SUMS over the program and the guide in the format
# sha256sum -c reads: the hash, two blanks, the name (UTF-8), LF.
set(sums "")
foreach(name Zenthrop.exe 使用说明.txt)
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${FOLDER}/SHA256SUMS" "${sums}")
