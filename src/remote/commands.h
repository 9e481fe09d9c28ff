#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace folio::remote {

// Each takes the arguments after the command word, handles --help, and returns the exit code:
// 0 done, 1 failed, 2 bad usage.

struct PackageManifest;

// Checks the scenes of one package folder before it is packed; prints every fault to `err` and
// returns false when the package must not be packed.
using PackageCheck = std::function<bool(const std::filesystem::path& folder,
                                        const PackageManifest& manifest, std::ostream& err)>;

// folio pack SRC --out DIR [--sign KEYFILE] [--base-url URL] [--version N]
int PackCommand(const std::vector<std::string>& args);
// As PackCommand; nothing is written unless every package passes `check`.
int PackCheckedCommand(const std::vector<std::string>& args, const PackageCheck& check);
// folio serve DIR [--port N] [--host 127.0.0.1]
int ServeCommand(const std::vector<std::string>& args);
// folio keygen --out PREFIX  (PREFIX.key private, PREFIX.pub public)
int KeygenCommand(const std::vector<std::string>& args);

} // namespace folio::remote
