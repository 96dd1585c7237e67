#pragma once
// Small helpers shared by the backend's parts: shader programs and a draw-call counter.
#include <epoxy/gl.h>

#include <string>

namespace render {

// Compiles and links a vertex and fragment shader; 0, with the log in why, on failure.
GLuint LinkProgram(const char* vertex, const char* fragment, std::string& why);

}  // namespace render
