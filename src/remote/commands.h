#pragma once

#include <string>
#include <vector>

namespace folio::remote {

// Each takes the arguments after the command word, handles --help, and returns the exit code:
// 0 done, 1 failed, 2 bad usage.

// folio pack SRC --out DIR [--sign KEYFILE] [--base-url URL] [--version N]
int PackCommand(const std::vector<std::string>& args);
// folio serve DIR [--port N] [--host 127.0.0.1]
int ServeCommand(const std::vector<std::string>& args);
// folio keygen --out PREFIX  (PREFIX.key private, PREFIX.pub public)
int KeygenCommand(const std::vector<std::string>& args);

} // namespace folio::remote
