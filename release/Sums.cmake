# cmake -DFOLDER=<release files> -P Sums.cmake
# Writes FOLDER/SHA256SUMS over the programs, the guide and the Prometheus
# files in the format
# sha256sum -c reads: the hash, two blanks, the name (UTF-8), LF.
set(sums "")
foreach(name Zenthrop.exe Zenthrop.com 使用说明.txt zenthrop-scrape.yml zenthrop-alerts.yml)
  file(SHA256 "${FOLDER}/${name}" hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE "${FOLDER}/SHA256SUMS" "${sums}")
