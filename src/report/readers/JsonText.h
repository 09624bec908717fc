// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JSON text parsed into nlohmann's JSON as json::parse parses it (the same values, the same
// parse_error and out_of_range), without the parse-event callback json::parse also compiles
// in: no reader passes one, and the web page then carries the one parser it uses.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace cuchilla::report {

// The library's own parser and builder of values, the two json::parse joins when it is given
// no callback (json::sax_parse would compile in the binary formats' readers besides).
inline nlohmann::json parseJson(std::string_view text) {
  nlohmann::json result;
  nlohmann::detail::json_sax_dom_parser<nlohmann::json> builder(result, true);
  auto input = nlohmann::detail::input_adapter(text.data(), text.data() + text.size());
  nlohmann::detail::parser<nlohmann::json, decltype(input)>(std::move(input))
      .sax_parse(&builder, true);
  return result;
}

// The JSON of an input file (a test record, a map), or InputError naming `origin` and the line
// of a syntax error.
nlohmann::json parseJsonInput(std::string_view text, const std::string& origin);

}  // namespace cuchilla::report
