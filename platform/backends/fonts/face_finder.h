// Finding a font file for a (family, weight, italic) request through
// fontconfig, with the Windows face names this program's world uses mapped
// to faces a Linux machine has.
#pragma once

#include <string>

namespace platform::fonts {

struct FaceLocation {
  std::string file;
  int index = 0;        // face index inside the file
  int weight = 400;     // the face's own weight (OpenType scale)
  bool italic = false;  // the face's own slant
};

// Never fails while fontconfig knows any face; an empty file means none.
FaceLocation FindFace(const std::string& family, int weight, bool italic);

}  // namespace platform::fonts
