// C exports of the engine image. The answer text is allocated with malloc and
// released by the caller through tenrow_free.
#include <cstdlib>
#include <cstring>
#include <string>

#include "api.hpp"

extern "C" {

char* tenrow_call(const char* method, const char* input) {
  std::string out = api::call(method ? method : "", input ? input : "");
  char* p = static_cast<char*>(std::malloc(out.size() + 1));
  if (p) std::memcpy(p, out.c_str(), out.size() + 1);
  return p;
}

void tenrow_free(void* p) { std::free(p); }

}  // extern "C"
