/*
 * Turns the text of a mesh file into flat arrays. The file is read whole, its header checked, and
 * the rest cut into words once; ReadBallFile then moves a single forward cursor over those words,
 * so its checks have to stay in the order of the file. Each chain of conditions stops at its first
 * mismatch and reports the section it was in. What was read before a failure stays in the result,
 * so the arrays count only when true is returned.
 */
#include "ball_file.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace raw_gl {
namespace {

// The file as a stream of words: numbers and names; ';', ',' and the
// braces only separate them (the template names and braces are checked by
// reading the expected words in order).
class Words {
 public:
  explicit Words(const std::string& text) {
    std::string word;
    // Empty words are dropped, so runs of separators such as ";;" add nothing.
    auto flush = [&] {
      if (!word.empty()) words_.push_back(word);
      word.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {  // a comment to the line's end
        flush();
        while (i < text.size() && text[i] != '\n') ++i;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ',') {
        flush();
      } else if (c == '{' || c == '}') {
        flush();
        // A brace is a word of its own even without spaces: "Mesh{" gives "Mesh" and "{".
        words_.push_back(std::string(1, c));
      } else {
        word += c;
      }
    }
    flush();
  }

  // The word is used up even when it does not match, so a failed Expect cannot be retried with
  // another word.
  bool Expect(const char* word) { return next_ < words_.size() && words_[next_++] == word; }
  // Leaves the cursor just behind the match. Words are compared whole, so looking for "Mesh"
  // passes over "MeshNormals".
  bool SkipTo(const char* word) {
    while (next_ < words_.size())
      if (words_[next_++] == word) return true;
    return false;
  }
  bool Number(double* value) {
    if (next_ >= words_.size()) return false;
    char* end = nullptr;
    *value = std::strtod(words_[next_].c_str(), &end);
    // The whole word has to be a number: "12x" stops at the x and fails.
    return end != words_[next_++].c_str() && *end == '\0';
  }
  bool Count(unsigned* value) {
    double number = 0;
    // The round trip through unsigned refuses fractions: 2.5 comes back as 2 and differs.
    if (!Number(&number) || number < 0 || number != static_cast<double>(static_cast<unsigned>(number))) return false;
    *value = static_cast<unsigned>(number);
    return true;
  }
  bool Floats(std::size_t count, std::vector<float>* out) {
    for (std::size_t i = 0; i < count; ++i) {
      double value = 0;
      if (!Number(&value)) return false;
      out->push_back(static_cast<float>(value));
    }
    return true;
  }
  // Faces of three corners, each below `limit`.
  bool Triangles(unsigned count, unsigned limit, std::vector<unsigned>* out) {
    for (unsigned f = 0; f < count; ++f) {
      unsigned corners = 0;
      if (!Count(&corners) || corners != 3) return false;
      for (int k = 0; k < 3; ++k) {
        unsigned index = 0;
        if (!Count(&index) || index >= limit) return false;
        out->push_back(index);
      }
    }
    return true;
  }

 private:
  std::vector<std::string> words_;
  std::size_t next_ = 0;
};

bool Fail(std::string* error, const std::string& path, const char* what) {
  *error = path + ": " + what;
  return false;
}

}  // namespace

bool ReadBallFile(const std::string& path, BallFile* ball, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return Fail(error, path, "cannot be opened");
  std::stringstream text;
  text << file.rdbuf();
  const std::string contents = text.str();
  if (contents.rfind("xof 0303txt ", 0) != 0) return Fail(error, path, "is not a text .x file");
  // Drops the 12 characters just matched and the four after them, so that no header digits are
  // taken for data.
  Words words(contents.substr(16));
  *ball = BallFile{};

  unsigned vertices = 0, faces = 0;
  if (!words.SkipTo("Mesh") || !words.SkipTo("{") || !words.Count(&vertices) ||
      !words.Floats(std::size_t(vertices) * 3, &ball->positions) || !words.Count(&faces) ||
      !words.Triangles(faces, vertices, &ball->faces))
    return Fail(error, path, "has no mesh of triangles");

  unsigned normals = 0, normalFaces = 0;
  std::vector<unsigned> normalIndices;
  // Equal index lists mean that one index per corner serves both the position and the normal.
  if (!words.Expect("MeshNormals") || !words.Expect("{") || !words.Count(&normals) || normals != vertices ||
      !words.Floats(std::size_t(normals) * 3, &ball->normals) || !words.Count(&normalFaces) ||
      normalFaces != faces || !words.Triangles(normalFaces, normals, &normalIndices) ||
      normalIndices != ball->faces || !words.Expect("}"))
    return Fail(error, path, "has no normal per vertex");

  unsigned materials = 0, faceMaterials = 0;
  if (!words.Expect("MeshMaterialList") || !words.Expect("{") || !words.Count(&materials) || materials == 0 ||
      !words.Count(&faceMaterials) || faceMaterials != faces)
    return Fail(error, path, "has no material per face");
  for (unsigned f = 0; f < faces; ++f) {
    unsigned material = 0;
    if (!words.Count(&material) || material >= materials) return Fail(error, path, "names a missing material");
    ball->faceMaterials.push_back(material);
  }
  for (unsigned m = 0; m < materials; ++m) {
    // Material <name> { r; g; b; a;; power; specular;; emissive;; }
    std::vector<float> rest;
    // Floats appends, so material m's colour starts at diffuse[4 * m]. The seven further numbers
    // (1 power, 3 specular, 3 emissive) are read only to reach the closing brace.
    if (!words.Expect("Material") || !words.SkipTo("{") || !words.Floats(4, &ball->diffuse) ||
        !words.Floats(7, &rest) || !words.Expect("}"))
      return Fail(error, path, "has a material without a diffuse colour");
  }
  return true;
}

}  // namespace raw_gl
