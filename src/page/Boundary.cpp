// SPDX-License-Identifier: GPL-3.0-or-later
#include "page/Boundary.h"

#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "report/readers/JsonText.h"

namespace cuchilla::page {

namespace {

json refusal(const std::string& message, const json& details = json::object()) {
  json said = details.is_object() ? details : json::object();
  said["message"] = message;
  return {{"refusal", said}};
}

const Call* find(std::string_view name) {
  static const std::vector<Call> calls = moduleCalls();
  for (const Call& call : calls)
    if (call.name == name) return &call;
  return nullptr;
}

}  // namespace

std::string answer(std::string_view name, std::string_view arguments, const std::uint8_t* bytes,
                   std::size_t length) {
  json said;
  try {
    const Call* call = find(name);
    if (call == nullptr) {
      said = refusal("no such call: " + std::string(name));
    } else {
      const json parsed = report::parseJson(arguments);
      if (!parsed.is_object()) {
        said = refusal(std::string(name) + ": the arguments are not a JSON object");
      } else {
        said = {{"value", call->handler(Request{parsed, bytes, length})}};
      }
    }
  } catch (const Refusal& refused) {
    said = refusal(refused.what(), refused.details());
  } catch (const std::bad_alloc&) {
    said = refusal("out of memory", {{"kind", "no-memory"}});
  } catch (const std::exception& error) {
    said = refusal(error.what());
  }
  return said.dump();
}

}  // namespace cuchilla::page

// The page's one way into the program (page/boundary.js): call `name` (UTF-8, 0-ended)
// with `arguments` (a JSON object's text) and `length` bytes at `bytes`. The answer is
// new memory holding the answer's JSON text, 0-ended, which the caller frees; null only
// when not even that could be had.
extern "C" EMSCRIPTEN_KEEPALIVE char* cuchilla_call(const char* name, const char* arguments,
                                                    const std::uint8_t* bytes, std::size_t length) {
  try {
    const std::string text = cuchilla::page::answer(name, arguments, bytes, length);
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
