#pragma once
// Messages from the database library, made fit for the log.
#include <string>
#include <string_view>

namespace vessamire::server {

// `message` on one line (its line breaks joined by "; ", trailing blanks gone), with every
// password that `connection` (a postgresql:// URL or key=value text) holds replaced by "***":
// libpq quotes a URL it cannot read whole.
std::string logLine(std::string_view message, std::string_view connection);

}  // namespace vessamire::server
