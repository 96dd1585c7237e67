/*
 * Makes an OpenGL context without a window by walking through EGL's steps, each of which needs the
 * one before: display, initialisation, choice of API, context, and making it current. A step that
 * fails writes its reason and returns null.
 */
#include "render/headless_gl.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdio>

namespace render {

namespace {

// Call it straight after the failing call: eglGetError reports on the latest EGL call in this
// thread, so another one in between would replace the code.
std::string EglError(const char* what) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
  return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<HeadlessGl> HeadlessGl::Create(std::string& why) {
  if (!epoxy_has_egl()) {
    why = "no EGL library";
    return nullptr;
  }
  const char* clientExts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!clientExts || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    why = "EGL has no surfaceless platform";
    return nullptr;
  }
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    why = EglError("eglGetPlatformDisplay");
    return nullptr;
  }
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) {
    why = EglError("eglInitialize");
    return nullptr;
  }
  // From here on the object owns the display, so the early returns below clean up through its
  // destructor.
  std::unique_ptr<HeadlessGl> gl(new HeadlessGl);
  gl->display_ = display;
  // EGL starts out with OpenGL ES as the API, so desktop OpenGL has to be chosen before the
  // context is created.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    why = EglError("eglBindAPI");
    return nullptr;
  }
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                            3,
                            EGL_CONTEXT_MINOR_VERSION,
                            3,
                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                            EGL_NONE};
  EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (context == EGL_NO_CONTEXT) {
    why = EglError("eglCreateContext");
    return nullptr;
  }
  gl->context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    why = EglError("eglMakeCurrent");
    return nullptr;
  }
  return gl;
}

// The context is released first because EGL puts off destroying one that is still current.
HeadlessGl::~HeadlessGl() {
  if (!display_) return;
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  eglTerminate(display_);
}

std::string HeadlessGl::Describe() const {
  auto text = [](GLenum name) {
    const auto* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_RENDERER) + ", " + text(GL_VERSION);
}

}  // namespace render
