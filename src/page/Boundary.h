// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one boundary between the page and the program: the page calls the program by a
// call's name with its arguments (a JSON object) and, for a picture, its bytes; the
// program answers a value (any JSON) or refuses with its message and, for the page to act
// on, details (a JSON object). Each part of the page lists its calls (PageRun.cpp,
// PageReport.cpp, PagePhotos.cpp; the map module's PageMap.cpp); Boundary.cpp answers them all
// through one exported function, and page/boundary.js is the page's one caller, with the calls'
// schema.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cuchilla::page {

using nlohmann::json;

// What a call hands the program.
struct Request {
  const json& arguments;      // a JSON object, as the call's schema declares it
  const std::uint8_t* bytes;  // a picture's bytes, or null
  std::size_t length;         // how many
};

// A call's refusal: the message says why, in the program's words; details say what the
// page may act on (an analysis' kind of failure, its zone, the knife positions to add).
class Refusal : public std::runtime_error {
 public:
  explicit Refusal(const std::string& message, json details = json::object())
      : std::runtime_error(message), details_(std::move(details)) {}
  const json& details() const { return details_; }

 private:
  json details_;
};

using Handler = json (*)(const Request&);

struct Call {
  std::string_view name;
  Handler handler;
};

// The calls of each part of the page.
std::vector<Call> runCalls();     // PageRun.cpp: the run in progress
std::vector<Call> reportCalls();  // PageReport.cpp: the report panel
std::vector<Call> photoCalls();   // PagePhotos.cpp: the camera panel

// The calls the module answers: the program's (PageMain.cpp: the run's, the report's and
// the camera panel's) or the map module's (PageMap.cpp).
std::vector<Call> moduleCalls();

// The answer to call `name` as the page reads it: {"value": ...}, or {"refusal":
// {"message": ..., and the details}}. An unknown call, arguments that are not a JSON
// object, a Refusal, memory run out and any other failure are refusals.
std::string answer(std::string_view name, std::string_view arguments, const std::uint8_t* bytes,
                   std::size_t length);

}  // namespace cuchilla::page
