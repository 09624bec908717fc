// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The page's key-value storage: the browser's localStorage, through device.js. It knows
// nothing of what it holds; failures (storage full, storage refused) come back as false or
// nothing, for the caller to report.
#include "platform/KeyValueStorage.h"

namespace cuchilla {

class PageStorage final : public KeyValueStorage {
 public:
  std::optional<std::string> get(std::string_view key) override;
  bool set(std::string_view key, std::string_view value) override;
  bool append(std::string_view key, std::string_view text) override;
  void remove(std::string_view key) override;
  std::vector<std::string> keys(std::string_view prefix) override;
};

}  // namespace cuchilla
