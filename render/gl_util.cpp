/*
 * Builds shader programs from source: each shader is compiled, the pair is linked, and on failure
 * the objects made so far are deleted and the driver's log is handed back.
 */
#include "render/gl_util.h"

#include <vector>

namespace render {

namespace {

GLuint Compile(GLenum kind, const char* source, std::string& why) {
  GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (ok) return s;
  GLint len = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
  // At least one zeroed byte, so that log.data() is a valid empty string when the driver reports
  // no log.
  std::vector<char> log(static_cast<size_t>(std::max(len, 1)));
  glGetShaderInfoLog(s, len, nullptr, log.data());
  why = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
  glDeleteShader(s);
  return 0;
}

}  // namespace

GLuint LinkProgram(const char* vertex, const char* fragment, std::string& why) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, why);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, why);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // An attached shader lives on until its program is deleted, so only the program needs to be
  // kept.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (ok) return p;
  char log[1024] = {};
  glGetProgramInfoLog(p, sizeof log, nullptr, log);
  why = std::string("link: ") + log;
  glDeleteProgram(p);
  return 0;
}

}  // namespace render
